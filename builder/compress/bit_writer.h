#pragma once
#include <stdint.h>
#include <vector>

// Appends bit fields least significant bit first, the order the block reader
// takes them in.
struct BitWriter {
    std::vector<uint8_t> bytes;
    uint64_t pending = 0;  // bits not yet flushed into `bytes`
    unsigned pendingBits = 0;

    void Put(uint32_t value, unsigned width)
    {
        if (width == 0)
            return;
        pending |= uint64_t(value & ((uint64_t(1) << width) - 1)) << pendingBits;
        pendingBits += width;
        while (pendingBits >= 8) {
            bytes.push_back(uint8_t(pending));
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    // Appends `bits` bits written by another BitWriter (its finished bytes).
    void PutBits(const uint8_t* source, uint64_t bits)
    {
        for (; bits >= 32; bits -= 32, source += 4)
            Put(uint32_t(source[0]) | uint32_t(source[1]) << 8 | uint32_t(source[2]) << 16 |
                    uint32_t(source[3]) << 24,
                32);
        for (; bits > 0; bits -= bits < 8 ? bits : 8)
            Put(*source++, bits < 8 ? unsigned(bits) : 8);
    }
    // Flushes the last partial byte (its unused high bits are zero).
    std::vector<uint8_t> Finish()
    {
        if (pendingBits > 0)
            bytes.push_back(uint8_t(pending));
        pending = 0;
        pendingBits = 0;
        return std::move(bytes);
    }
};
