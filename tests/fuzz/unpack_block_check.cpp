#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz_targets.h"
#include "package/unpack_block.h"

namespace {

// The block format decoded the slow, obvious way: one bit at a time, one
// byte at a time, every rule checked where it is stated.
struct ReferenceBits {
    const uint8_t* bytes;
    uint64_t bitCount;
    uint64_t position = 0;

    // False when the field would run past the stored bytes.
    bool Field(uint32_t width, uint32_t* value)
    {
        if (position + width > bitCount)
            return false;
        *value = 0;
        for (uint32_t i = 0; i < width; ++i, ++position)
            *value |= (uint32_t)((bytes[position / 8] >> (position % 8)) & 1) << i;
        return true;
    }
};

struct ReferenceResult {
    bool ok = false;
    std::vector<uint8_t> bytes;
};

ReferenceResult ReferenceUnpack(const uint8_t* stored, uint32_t n)
{
    ReferenceResult result;
    if (n <= 32) {
        result.ok = true;
        result.bytes.assign(stored, stored + n);
        return result;
    }
    std::vector<uint8_t> alphabet;
    for (uint32_t v = 0; v < 256; ++v)
        if ((stored[v / 8] >> (v % 8)) & 1)
            alphabet.push_back((uint8_t)v);
    uint32_t width = 0;
    while ((size_t(1) << width) <= alphabet.size())
        ++width;
    if (alphabet.empty())
        width = 0;

    ReferenceBits in{stored, (uint64_t)n * 8};
    in.position = 256;
    std::vector<uint8_t>& out = result.bytes;
    for (;;) {
        uint32_t flag;
        if (!in.Field(1, &flag))
            return result;
        if (flag == 1) {
            uint32_t run;
            if (!in.Field(6, &run))
                return result;
            if (run == 0)
                break;
            for (uint32_t i = 0; i < run; ++i) {
                uint32_t symbol;
                if (!in.Field(width, &symbol) || symbol >= alphabet.size())
                    return result;
                out.push_back(alphabet[symbol]);
            }
        } else {
            uint32_t m, d;
            if (!in.Field(4, &m) || !in.Field(15, &d))
                return result;
            uint32_t length = m + 4;
            if (d < length || d > out.size())
                return result;
            size_t from = out.size() - d;
            for (uint32_t i = 0; i < length; ++i)
                out.push_back(out[from + i]);
        }
    }
    result.ok = true;
    return result;
}

}  // namespace

bool CheckUnpackBlock(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFF0u)
        return true;
    uint32_t n = (uint32_t)size;
    // An exact-size copy, so that ASan sees any read past the stored bytes.
    uint8_t* stored = (uint8_t*)malloc(n ? n : 1);
    if (n)
        memcpy(stored, data, n);

    ReferenceResult expected = ReferenceUnpack(stored, n);
    uint32_t expandedSize = 0;
    BlockFailure failure = BLOCK_EXPANDS;
    uint8_t* got = UnpackBlock(stored, n, &expandedSize, &failure);
    bool same = (got != nullptr) == expected.ok;
    // A failure always has a reason, and a small input is never out of memory.
    if (!got && (failure == BLOCK_EXPANDS || failure == BLOCK_OUT_OF_MEMORY))
        same = false;
    if (same && got) {
        same = expandedSize == expected.bytes.size() &&
               (expandedSize == 0 || memcmp(got, expected.bytes.data(), expandedSize) == 0);
    }
    // ReadBits against the reference bit order, at a few positions the
    // input chooses (including some past the end).
    for (uint32_t i = 0; i + 2 <= n && i < 16; i += 2) {
        uint32_t position = (uint32_t)data[i] * 3 + data[i + 1] % 8;
        uint32_t width = data[i + 1] % 33;
        uint32_t want = 0;
        for (uint32_t b = 0; b < width; ++b) {
            uint64_t bit = (uint64_t)position + b;
            if (bit < (uint64_t)n * 8)
                want |= (uint32_t)((stored[bit / 8] >> (bit % 8)) & 1) << b;
        }
        if (ReadBits(stored, n, position, width) != want)
            same = false;
    }
    free(got);
    free(stored);
    return same;
}
