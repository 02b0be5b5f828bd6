#include "package/unpack_block.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "package/test_package_builder_test_util.h"

namespace {

using testpkg::BlockBuilder;
using testpkg::Bytes;

struct Unpacked {
    bool ok = false;
    Bytes bytes;
    uint32_t capacity = 0;
};

Unpacked Unpack(const Bytes& stored) {
    testpkg::ExactCopy exact(stored);
    Unpacked result;
    uint32_t size = 0xDEADu;
    uint8_t* out = UnpackBlock(exact.bytes, exact.size, &size, &result.capacity);
    if (out) {
        result.ok = true;
        result.bytes.assign(out, out + size);
        free(out);
    }
    return result;
}

Bytes Text(const std::string& s) { return testpkg::BytesOf(s); }

Bytes WorkedExample() {
    Bytes block(41, 0);
    block[8] = 0x1E;  // presence of 'A' to 'D'
    const uint8_t items[] = {0x09, 0x44, 0x03, 0x04, 0x00, 0x84, 0x00, 0x08, 0x00};
    for (size_t i = 0; i < sizeof items; ++i) block[32 + i] = items[i];
    return block;
}

TEST(ReadBits, TakesFieldsLeastSignificantBitFirst) {
    const uint8_t block[] = {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A, 0xAB};
    struct Case {
        uint32_t position, width, expected;
    };
    const Case cases[] = {
        {0, 0, 0},
        {5, 0, 0},
        {0, 4, 0x8},
        {4, 4, 0x7},
        {0, 32, 0x12345678u},
        {32, 32, 0x9ABCDEF0u},
        {4, 32, 0x01234567u},       // straddles two words
        {28, 8, 0x01},              // low nibble from word 0, high from word 1
        {3, 9, (0x5678u >> 3) & 0x1FF},
        {31, 1, 0},
        {60, 12, 0xAB9},            // runs into the last, partial word
        {68, 8, 0x0A},              // bits past the end read as zero
        {72, 8, 0},                 // wholly past the end
        {0xFFFFFFF0u, 16, 0},       // far past the end, no wrap-around
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ReadBits(block, sizeof block, c.position, c.width))
            << "position " << c.position << " width " << c.width;
}

TEST(UnpackBlock, BlocksOfAtMost32BytesArePlainCopies) {
    // Even bytes that would decode as a coded block are copied.
    Bytes looksCoded = WorkedExample();
    for (uint32_t n : {0u, 1u, 31u, 32u}) {
        Bytes stored(looksCoded.begin(), looksCoded.begin() + n);
        Unpacked u = Unpack(stored);
        ASSERT_TRUE(u.ok) << n;
        EXPECT_EQ(stored, u.bytes) << n;
    }
}

TEST(UnpackBlock, WorkedExampleExpandsToFourTimesABCD) {
    Unpacked u = Unpack(WorkedExample());
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(Text("ABCDABCDABCDABCD"), u.bytes);
    EXPECT_EQ(82u, u.capacity) << "2n, never grown";
    // The same block from the test builder, so the builder is trusted below.
    Bytes built = BlockBuilder({'A', 'B', 'C', 'D'}).Literals("ABCD").Match(4, 4).Match(8, 8).End().Stored();
    EXPECT_EQ(WorkedExample(), built);
}

TEST(UnpackBlock, EndItemRightAfterAnEmptyAlphabetGivesNothing) {
    Bytes stored(33, 0);
    stored[32] = 0x01;
    Unpacked u = Unpack(stored);
    ASSERT_TRUE(u.ok);
    EXPECT_TRUE(u.bytes.empty());
}

TEST(UnpackBlock, SymbolWidthIsTheBitLengthOfTheAlphabetSize) {
    struct Case {
        size_t alphabetSize;
        uint32_t width;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {127, 7}, {128, 8}, {255, 8}, {256, 9}};
    for (const Case& c : cases) {
        std::vector<uint8_t> alphabet;
        for (size_t i = 0; i < c.alphabetSize; ++i) alphabet.push_back((uint8_t)(255 - i * 256 / c.alphabetSize));
        std::sort(alphabet.begin(), alphabet.end());
        BlockBuilder b(alphabet);
        ASSERT_EQ(c.width, b.Width());
        // Every symbol once (in chunks of 63), highest first.
        Bytes expected;
        std::vector<uint32_t> run;
        for (size_t s = c.alphabetSize; s-- > 0;) {
            run.push_back((uint32_t)s);
            expected.push_back(alphabet[s]);
            if (run.size() == 63 || s == 0) {
                b.Symbols(run);
                run.clear();
            }
        }
        b.End();
        Bytes stored = b.Stored();
        // 32 presence bytes + (7 bits per run + width per symbol) + end item.
        size_t runs = (c.alphabetSize + 62) / 63;
        EXPECT_EQ(256 + 7 * runs + c.width * c.alphabetSize + 7, b.bits.bitCount);
        Unpacked u = Unpack(stored);
        ASSERT_TRUE(u.ok) << c.alphabetSize;
        EXPECT_EQ(expected, u.bytes) << c.alphabetSize;
    }
}

TEST(UnpackBlock, LongRunsAndMatchesRepeatWhatCameBefore) {
    struct Case {
        const char* name;
        BlockBuilder block;
        std::string expected;
    };
    std::string abc = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijk";  // 63
    std::vector<uint8_t> letters;
    for (char c = 'a'; c <= 'z'; ++c) letters.push_back((uint8_t)c);
    std::vector<Case> cases = {
        {"run of 63 then another run", BlockBuilder(letters).Literals(abc).Literals("xyz").End(),
         abc + "xyz"},
        {"L=4 d=4", BlockBuilder(letters).Literals("wxyz").Match(4, 4).End(), "wxyzwxyz"},
        {"L=19 d=19", BlockBuilder(letters).Literals("abcdefghijklmnopqrs").Match(19, 19).End(),
         "abcdefghijklmnopqrsabcdefghijklmnopqrs"},
        {"match reaching back past older output",
         BlockBuilder(letters).Literals("abcdefghij").Match(5, 10).Match(4, 12).End(),
         "abcdefghijabcdedefg"},
        {"distance 32767", [&] {
             BlockBuilder b(letters);
             for (int i = 0; i < 521; ++i) b.Literals(abc);  // 32823 bytes
             b.Match(19, 32767).End();
             return b;
         }(),
         [&] {
             std::string s;
             for (int i = 0; i < 521; ++i) s += abc;
             return s + s.substr(s.size() - 32767, 19);
         }()},
    };
    for (Case& c : cases) {
        Unpacked u = Unpack(c.block.Stored());
        ASSERT_TRUE(u.ok) << c.name;
        EXPECT_EQ(Text(c.expected), u.bytes) << c.name;
    }
}

TEST(UnpackBlock, BitsAfterTheEndItemAreIgnored) {
    BlockBuilder b({'A', 'B', 'C', 'D'});
    b.Literals("DCBA").End();
    for (uint8_t fill : {0x00, 0xFF, 0xA5}) {
        ASSERT_EQ(256u + 7 + 12 + 7, b.bits.bitCount);
        Bytes stored = b.Stored(40, fill);
        // Also set the bits that share the end item's last byte.
        stored[b.bits.bitCount / 8] |= (uint8_t)(fill << (b.bits.bitCount % 8));
        Unpacked u = Unpack(stored);
        ASSERT_TRUE(u.ok) << (int)fill;
        EXPECT_EQ(Text("DCBA"), u.bytes) << (int)fill;
    }
}

TEST(UnpackBlock, OutputGrowsWhenARunWouldReachTheCapacity) {
    // n = 63, a one-value alphabet: C starts at 126. 63 + 63 reaches it, so
    // the buffer grows to 126 + 256; 63 + 62 stays below.
    struct Case {
        uint32_t secondRun, capacity;
    };
    const Case cases[] = {{63, 382}, {62, 126}};
    for (const Case& c : cases) {
        BlockBuilder b({'z'});
        b.Symbols(std::vector<uint32_t>(63, 0)).Symbols(std::vector<uint32_t>(c.secondRun, 0)).End();
        Bytes stored = b.Stored(63, 0xFF);
        ASSERT_EQ(63u, stored.size());
        Unpacked u = Unpack(stored);
        ASSERT_TRUE(u.ok) << c.secondRun;
        EXPECT_EQ(Bytes(63 + c.secondRun, 'z'), u.bytes);
        EXPECT_EQ(c.capacity, u.capacity) << c.secondRun;
    }
}

TEST(UnpackBlock, MatchesGrowTheOutputToo) {
    // 49 stored bytes start at C = 98; the fifth match (95 + 19) passes it.
    BlockBuilder b({'q'});
    b.Symbols(std::vector<uint32_t>(19, 0));
    for (int i = 0; i < 5; ++i) b.Match(19, 19);
    b.End();
    Bytes stored = b.Stored(0);
    ASSERT_EQ(49u, stored.size());
    Unpacked u = Unpack(stored);
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(Bytes(19 * 6, 'q'), u.bytes);
    EXPECT_EQ(19u * 6 + 256, u.capacity);
}

TEST(UnpackBlock, InvalidBlocksFail) {
    std::vector<uint8_t> abcd = {'A', 'B', 'C', 'D'};
    struct Case {
        const char* name;
        Bytes stored;
    };
    auto cut = [](Bytes b, size_t n) {
        b.resize(n);
        return b;
    };
    Bytes example = WorkedExample();
    std::vector<Case> cases = {
        {"symbol equal to K", BlockBuilder(abcd).Symbols({0, 4}).End().Stored()},
        {"symbol above K", BlockBuilder(abcd).Symbols({7}).End().Stored()},
        {"literal with an empty alphabet", BlockBuilder({}).Symbols({0}).End().Stored()},
        {"distance beyond the output", BlockBuilder(abcd).Literals("ABCD").Match(4, 5).End().Stored()},
        {"distance shorter than the length", BlockBuilder(abcd).Literals("ABCDABCD").Match(8, 4).End().Stored()},
        {"distance zero", BlockBuilder(abcd).Literals("ABCD").Match(4, 0).End().Stored()},
        {"match first", BlockBuilder(abcd).Match(4, 4).End().Stored()},
        {"no end item, zero padding", BlockBuilder(abcd).Literals("ABCD").Stored(33)},
        {"no end item after a match", BlockBuilder(abcd).Literals("ABCD").Match(4, 4).Stored(0)},
        {"end item cut off", cut(example, 40)},
        {"match cut off", cut(example, 36)},
        {"run cut inside its symbols", cut(BlockBuilder(abcd).Literals(std::string(40, 'A')).End().Stored(), 40)},
        {"presence set only", Bytes(33, 0)},
        {"all ones", Bytes(64, 0xFF)},
    };
    for (const Case& c : cases) EXPECT_FALSE(Unpack(c.stored).ok) << c.name;
}

TEST(UnpackBlock, RefusesABlockWhoseBufferWouldOutgrow32Bits) {
    // Only the size is checked before anything else is read.
    Bytes small(64, 0);
    uint32_t size = 0;
    EXPECT_EQ(nullptr, UnpackBlock(small.data(), 0x80000000u, &size));
    EXPECT_EQ(nullptr, UnpackBlock(small.data(), 0xFFFFFFFFu, &size));
}

}  // namespace
