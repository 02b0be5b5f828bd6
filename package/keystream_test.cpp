/*
 * Holds the keystream generator and KeystreamTable against fixed numbers and against a second,
 * slower form of the key rule. KeyByte works out one key byte from `words` alone, so it checks
 * Apply without using the `period` table that Apply reads. The generator's state is shared by the
 * process, so each test seeds it itself, directly or through Build.
 */
#include "package/keystream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Byte-by-byte descrambling, straight from the rule: byte j uses byte j%4 of
// words[(j/4)^2 mod 4096].
uint8_t KeyByte(const KeystreamTable& table, uint64_t j)
{
    // Sixty-four bits keep the square exact; WordFor squares in 32 bits, which gives the same
    // entry because 4096 divides 2^32.
    uint64_t w = j / 4;
    return (uint8_t)(table.words[(w * w) % 4096] >> (8 * (j % 4)));
}

KeystreamTable BuiltTable(uint32_t seed)
{
    KeystreamTable table;
    table.Build(seed);
    return table;
}

TEST(Keystream, NextFollowsTheRecurrenceFromTheSeed)
{
    struct Case {
        uint32_t seed;
        uint32_t first, second, third;
    };
    const Case cases[] = {
        {0, 0x97C7CE99u, 0x16E13129u, 0x3EB0E6B9u},
        {1, 0xCC999D91u, 0xED4630A1u, 0x927D52B1u},
        {12345, 0xE97EBD49u, 0xF24391D9u, 0x98F912E9u},
        {0xFFFFFFFFu, 0x03CA5E1Bu, 0xD54E59BFu, 0xA4FBB75Bu},
    };
    for (const Case& c : cases) {
        SeedKeystream(c.seed);
        EXPECT_EQ(c.first, NextKeystream()) << c.seed;
        EXPECT_EQ(c.second, NextKeystream()) << c.seed;
        EXPECT_EQ(c.third, NextKeystream()) << c.seed;
    }
}

TEST(Keystream, BuildFillsTheTableWithOutputsAfterTheSeed)
{
    KeystreamTable table = BuiltTable(12345);
    EXPECT_EQ(0xE97EBD49u, table.words[0]);
    EXPECT_EQ(0xF24391D9u, table.words[1]);
    // Build has moved the shared state 4096 steps on, so the sequence must be started again from
    // the seed.
    SeedKeystream(12345);
    for (uint32_t i = 0; i < 4096; ++i)
        ASSERT_EQ(NextKeystream(), table.words[i]) << i;
}

TEST(Keystream, OffsetsUseTheSquaredWordIndex)
{
    struct Case {
        uint32_t offset, entry, byte;
    };
    // Offset 260 is word 65: 65 * 65 = 4225, less 4096 gives entry 129. Offset 256 is word 64,
    // whose square is 4096, so it comes back to entry 0.
    const Case cases[] = {
        {8, 4, 0},   {9, 4, 1},   {11, 4, 3},    {12, 9, 0},
        {20, 25, 0}, {256, 0, 0}, {260, 129, 0}, {8192, 0, 0},
    };
    KeystreamTable table = BuiltTable(0xC0FFEEu);
    for (const Case& c : cases) {
        // A zero byte XORed with the key leaves the key byte itself.
        uint8_t b = 0;
        table.Apply(&b, 1, c.offset);
        EXPECT_EQ((uint8_t)(table.words[c.entry] >> (8 * c.byte)), b) << "offset " << c.offset;
        EXPECT_EQ(table.words[c.entry], table.WordFor(c.offset / 4)) << "offset " << c.offset;
    }
}

TEST(Keystream, ApplyMatchesTheByteRuleForEveryAlignmentAndLength)
{
    KeystreamTable table = BuiltTable(77);
    // From 8190 a length above 2 runs past the end of the key period, where Apply starts again at
    // its front.
    const uint32_t starts[] = {0, 1, 2, 3, 5, 8, 13, 8190, 8191, 0xFFFFFF00u};
    for (uint32_t start : starts) {
        for (uint32_t length = 0; length <= 70; ++length) {
            std::vector<uint8_t> buffer(length + 2, 0x5A);
            table.Apply(buffer.data() + 1, length, start);
            EXPECT_EQ(0x5A, buffer[0]);
            EXPECT_EQ(0x5A, buffer[length + 1]) << "wrote past the end";
            for (uint32_t i = 0; i < length; ++i)
                ASSERT_EQ((uint8_t)(0x5A ^ KeyByte(table, (uint64_t)start + i)), buffer[i + 1])
                    << "start " << start << " length " << length << " byte " << i;
        }
    }
}

TEST(Keystream, ApplyTwiceRestoresTheInput)
{
    KeystreamTable table = BuiltTable(9);
    std::vector<uint8_t> original(20000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = (uint8_t)(i * 31 + 7);
    std::vector<uint8_t> buffer = original;
    // From offset 8 the runs are 8184, 8192 and 3624 bytes long.
    table.Apply(buffer.data(), (uint32_t)buffer.size(), 8);
    for (size_t i = 0; i < buffer.size(); ++i)  // across several key periods
        ASSERT_EQ((uint8_t)(original[i] ^ KeyByte(table, 8 + i)), buffer[i]) << i;
    table.Apply(buffer.data(), (uint32_t)buffer.size(), 8);
    EXPECT_EQ(original, buffer);
}

}  // namespace
