#include "package/unpack_block.h"

#include <stdlib.h>
#include <string.h>

uint32_t ReadBits(const uint8_t* block, uint32_t length, uint32_t position, uint32_t w) {
    if (w == 0) return 0;
    // Gather the (at most five) bytes the field touches; bytes past the end
    // of the block count as zero, so nothing outside it is read.
    uint32_t first = position >> 3;
    uint64_t window = 0;
    for (uint32_t k = 0; k < 5 && first < length && k < length - first; ++k)
        window |= (uint64_t)block[first + k] << (8 * k);
    window >>= position & 7u;
    return w >= 32 ? (uint32_t)window : (uint32_t)window & ((1u << w) - 1);
}

namespace {

const uint32_t PRESENCE_SET_BYTES = 32;
// Bytes allocated beyond the capacity the format's growth rule asks for, so
// that matches can be copied in whole 8-byte chunks (up to 24 bytes for a
// 19-byte match) without a byte loop.
const uint32_t COPY_SLACK = 32;
const uint32_t MIN_MATCH = 4;
const uint32_t GROWTH_SLACK = 256;

// Little-endian bit reader that refills 64 bits at a time. `count` bits of
// `bits` are valid; fields are taken from the low end.
struct BitReader {
    uint64_t bits;
    uint32_t count;
    const uint8_t* next;
    const uint8_t* end;

    // Afterwards at least 56 bits are valid, unless the stored bytes ran out.
    void Refill() {
        if (end - next >= 8) {
            uint64_t word;
            memcpy(&word, next, 8);
            bits |= word << count;
            next += (63 - count) >> 3;
            count |= 56;
        } else {
            while (count <= 56 && next < end) {
                bits |= (uint64_t)*next++ << count;
                count += 8;
            }
        }
    }
    uint32_t Peek(uint32_t w) const { return (uint32_t)(bits & ((1ull << w) - 1)); }
    void Skip(uint32_t w) {
        bits >>= w;
        count -= w;
    }
};

struct OutputBuffer {
    uint8_t* bytes;
    uint32_t produced;
    uint32_t capacity;  // as the format's growth rule counts it

    // Makes room for `more` bytes the way the format prescribes: grow when the
    // need reaches the capacity, to the exact need plus 256 bytes.
    bool Reserve(uint32_t more) {
        uint64_t need = (uint64_t)produced + more;
        if (need < capacity) return true;
        uint64_t grown = need + GROWTH_SLACK;
        // An expansion beyond what 32-bit sizes can count is refused.
        if (grown + COPY_SLACK > 0xFFFFFFFFu || grown + COPY_SLACK > (size_t)-1) return false;
        uint8_t* moved = (uint8_t*)realloc(bytes, (size_t)(grown + COPY_SLACK));
        if (!moved) return false;
        bytes = moved;
        capacity = (uint32_t)grown;
        return true;
    }
};

uint32_t BitLength(uint32_t value) {
    uint32_t bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

uint8_t* CopyPlain(const uint8_t* stored, uint32_t n, uint32_t* expandedSize) {
    uint8_t* copy = (uint8_t*)malloc(n ? n : 1);
    if (!copy) return nullptr;
    if (n) memcpy(copy, stored, n);
    *expandedSize = n;
    return copy;
}

// Expands the items of a coded block into out. False on an invalid block
// (symbol outside the alphabet, bad distance, fields past the stored bytes,
// no end item) or when the output cannot grow.
bool DecodeItems(BitReader& in, const uint8_t* alphabet, uint32_t alphabetSize,
                 OutputBuffer& out) {
    const uint32_t w = BitLength(alphabetSize);
    const uint32_t symbolMask = (1u << w) - 1;
    for (;;) {
        in.Refill();
        if (in.count < 1) return false;
        if (in.Peek(1)) {
            if (in.count < 7) return false;
            uint32_t run = in.Peek(7) >> 1;
            in.Skip(7);
            if (run == 0) return true;
            if (!out.Reserve(run)) return false;
            uint8_t* dst = out.bytes + out.produced;
            uint32_t bad = 0;
            for (uint32_t i = 0; i < run; ++i) {
                if (in.count < w) {
                    in.Refill();
                    if (in.count < w) return false;
                }
                uint32_t symbol = (uint32_t)in.bits & symbolMask;
                in.Skip(w);
                bad |= symbol >= alphabetSize;
                dst[i] = alphabet[symbol];
            }
            // The alphabet table has 512 entries, so a bad symbol was read
            // harmlessly above; the block fails as a whole here.
            if (bad) return false;
            out.produced += run;
        } else {
            if (in.count < 20) return false;
            uint32_t item = in.Peek(20);
            in.Skip(20);
            uint32_t length = ((item >> 1) & 15u) + MIN_MATCH;
            uint32_t distance = item >> 5;
            if (distance < length || distance > out.produced) return false;
            if (!out.Reserve(length)) return false;
            uint8_t* dst = out.bytes + out.produced;
            const uint8_t* src = dst - distance;
            // distance >= length, so the bytes that matter are never written
            // before they are read; chunks past `length` land in the slack and
            // are overwritten later.
            for (uint32_t copied = 0; copied < length; copied += 8) {
                uint64_t chunk;
                memcpy(&chunk, src + copied, 8);
                memcpy(dst + copied, &chunk, 8);
            }
            out.produced += length;
        }
    }
}

}  // namespace

uint8_t* UnpackBlock(const uint8_t* stored, uint32_t n, uint32_t* expandedSize,
                     uint32_t* capacity) {
    if (n <= BLOCK_PLAIN_LIMIT) {
        if (capacity) *capacity = n;
        return CopyPlain(stored, n, expandedSize);
    }

    // A first buffer beyond what 32-bit sizes count is refused outright.
    uint64_t initial = 2ull * n;
    if (initial + COPY_SLACK > 0xFFFFFFFFu || initial + COPY_SLACK > (size_t)-1) return nullptr;

    uint8_t alphabet[512];  // symbols are at most 9 bits wide
    memset(alphabet, 0, sizeof alphabet);
    uint32_t alphabetSize = 0;
    for (uint32_t value = 0; value < 256; ++value) {
        if (stored[value >> 3] & (1u << (value & 7u))) alphabet[alphabetSize++] = (uint8_t)value;
    }

    OutputBuffer out = {(uint8_t*)malloc((size_t)(initial + COPY_SLACK)), 0, (uint32_t)initial};
    if (!out.bytes) return nullptr;

    BitReader in = {0, 0, stored + PRESENCE_SET_BYTES, stored + n};
    if (!DecodeItems(in, alphabet, alphabetSize, out)) {
        free(out.bytes);
        return nullptr;
    }
    *expandedSize = out.produced;
    if (capacity) *capacity = out.capacity;
    return out.bytes;
}

uint8_t* UnpackBlock(const uint8_t* stored, uint32_t n, uint32_t* expandedSize) {
    return UnpackBlock(stored, n, expandedSize, nullptr);
}
