/*
 * Turns a chunk's tokens into entropy-coded bytes behind a small head. WriteChunk first runs the
 * tokens forward through fresh adaptive models, which only records steps; Payload then codes those
 * steps backwards, since the last step coded is the first one decoded.
 */
#include "builder/compress/solid_chunk_writer.h"

#include <algorithm>

namespace solid_coding {

std::vector<uint8_t> CodingSink::Payload() const
{
    uint32_t x[2] = {SOLID_STATE_LOW, SOLID_STATE_LOW};
    std::vector<uint16_t> words;
    words.reserve(steps.size() / 2 + 4);
    for (size_t i = steps.size(); i-- > 0;) {
        const Step& step = steps[i];
        uint32_t& state = x[i & 1];
        uint64_t limit = (uint64_t)((SOLID_STATE_LOW >> step.bits) << 16) * step.size;
        // Moves the low 16 bits out before the update below can push the state past 32 bits.
        if (state >= limit) {
            words.push_back((uint16_t)state);
            state >>= 16;
        }
        // Needs a nonzero size. With bits 2, start 1, size 3, state 100 becomes 33 * 4 + 1 + 1 =
        // 134; 134 % 4 = 2 lies in the share, and 33 * 3 + 2 - 1 restores 100.
        state = ((state / step.size) << step.bits) + state % step.size + step.start;
    }
    std::vector<uint8_t> payload;
    payload.reserve(SOLID_STATE_BYTES + 2 * words.size());
    for (uint32_t v : x)
        for (int b = 0; b < 4; ++b)
            payload.push_back(uint8_t(v >> (8 * b)));
    // Words were pushed in coding order, so they are written in reverse.
    for (size_t i = words.size(); i-- > 0;) {
        payload.push_back(uint8_t(words[i]));
        payload.push_back(uint8_t(words[i] >> 8));
    }
    return payload;
}

void WriteChunk(const uint8_t* text, uint32_t start, uint32_t n, const std::vector<Token>& tokens,
                std::vector<uint8_t>& chunk)
{
    CodingSink coding;
    coding.models.Reset();
    coding.steps.reserve(tokens.size() * 3);
    Steps(text, start, tokens, coding);
    std::vector<uint8_t> bytes = coding.Payload();
    // A tie goes to raw.
    bool raw = bytes.size() >= n;
    chunk.clear();
    chunk.reserve(SOLID_CHUNK_HEAD_BYTES + std::min<size_t>(bytes.size(), n));
    chunk.push_back(raw ? SOLID_CHUNK_RAW : SOLID_CHUNK_CODED);
    PutLittleEndian32(chunk, n);
    PutLittleEndian32(chunk, raw ? n : (uint32_t)bytes.size());
    if (raw)
        chunk.insert(chunk.end(), text + start, text + start + n);
    else
        chunk.insert(chunk.end(), bytes.begin(), bytes.end());
}

}  // namespace solid_coding
