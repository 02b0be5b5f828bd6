#include "package/crc32_instruction.h"

#include <string.h>

#include "package/crc32c_tables.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>

#define TEVO_CRC_TARGET __attribute__((target("sse4.2")))

namespace {

// One instruction takes a machine word; a 32-bit build takes half as much per step.
#ifdef __x86_64__
typedef unsigned long long MachineWord;
#define TEVO_CRC_WORD __builtin_ia32_crc32di
#else
typedef unsigned int MachineWord;
#define TEVO_CRC_WORD __builtin_ia32_crc32si
#endif

// The instruction needs three cycles for a result but starts a new one every
// cycle, so three stretches are checksummed side by side and then joined.
// Moving a register past a stretch of zero bytes multiplies it by
// x^(8 * kStretch) modulo the polynomial; that power is a constant.
const size_t kStretch = 4096;
const uint32_t kPastStretchFactor = 0x35D73A62u;  // x^32768 mod the polynomial
// 0 until asked, then 1 (no instruction) or 2: zero to start with, so it
// takes no room in the program file.
int g_available = 0;

TEVO_CRC_TARGET inline uint32_t Step(uint32_t crc, const uint8_t* p)
{
    MachineWord word;
    memcpy(&word, p, sizeof word);
    return (uint32_t)TEVO_CRC_WORD(crc, word);
}

// The register times kPastStretchFactor, modulo the polynomial.
uint32_t PastStretch(uint32_t crc)
{
    uint32_t product = 0;
    for (uint32_t bit = 1u << 31; bit; bit >>= 1) {
        if (kPastStretchFactor & bit)
            product ^= crc;
        crc = (crc >> 1) ^ (CRC32C_POLYNOMIAL & (0u - (crc & 1)));
    }
    return product;
}

}  // namespace

bool Crc32InstructionAvailable()
{
    if (!g_available) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        g_available = __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSE4_2) ? 2 : 1;
    }
    return g_available == 2;
}

TEVO_CRC_TARGET uint32_t UpdateCrc32cByInstruction(uint32_t crc, const void* data, size_t size)
{
    const uint8_t* p = (const uint8_t*)data;
    while (size >= 3 * kStretch) {
        // The later stretches start from zero: a register over A then B is
        // the register over A moved past B, XOR the register over B alone.
        uint32_t first = crc, second = 0, third = 0;
        for (size_t i = 0; i < kStretch; i += sizeof(MachineWord)) {
            first = Step(first, p + i);
            second = Step(second, p + kStretch + i);
            third = Step(third, p + 2 * kStretch + i);
        }
        crc = PastStretch(PastStretch(first) ^ second) ^ third;
        p += 3 * kStretch;
        size -= 3 * kStretch;
    }
    for (; size >= sizeof(MachineWord); p += sizeof(MachineWord), size -= sizeof(MachineWord))
        crc = Step(crc, p);
    while (size--)
        crc = __builtin_ia32_crc32qi(crc, *p++);
    return crc;
}

#else

bool Crc32InstructionAvailable()
{
    return false;
}

uint32_t UpdateCrc32cByInstruction(uint32_t crc, const void* data, size_t size)
{
    return UpdateCrc32cByTables(crc, data, size);
}

#endif
