/*
 * Pins down how stored blocks expand: blocks written by hand or by BlockBuilder are expanded and
 * compared with the exact bytes or the exact BlockFailure. The Unpack helper folds buffer, size
 * and failure of an UnpackBlock call into one Unpacked value. WorkedExample is the anchor, since
 * its hand-set bytes are also compared with what the builder writes. The scrambled test takes
 * Unpack's result as its yardstick, so it shows that the two entry points agree. CountingAllocator
 * swaps the package allocator for as long as it lives, to count allocations or make one fail.
 */
#include "package/unpack_block.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "package/package_memory.h"
#include "tests/util/refusal_test_util.h"
#include "tests/util/package_bytes_test_util.h"

namespace {

using testpkg::BlockBuilder;
using testpkg::Bytes;

// `ok` is separate from `bytes` because an expansion to nothing is a success: it returns a buffer,
// and `bytes` is empty just as after a failure.
struct Unpacked {
    bool ok = false;
    Bytes bytes;
    BlockFailure failure = BLOCK_EXPANDS;
};

Unpacked Unpack(const Bytes& stored)
{
    testpkg::ExactCopy exact(stored);
    Unpacked result;
    // A size no small block here expands to, so a success that forgot to set it would show up in
    // the compared bytes.
    uint32_t size = 0xDEADu;
    uint8_t* out = UnpackBlock(exact.bytes, exact.size, &size, &result.failure);
    if (out) {
        result.ok = true;
        result.bytes.assign(out, out + size);
        free(out);
    }
    return result;
}

Bytes Text(const std::string& s)
{
    return testpkg::BytesOf(s);
}

// Bytes 0 to 31 are the presence bits; byte 8 covers values 64 to 71, so 0x1E marks 65 to 68. The
// items follow, low bit first: 0x09 holds flag 1 and run length 4, then come the 3-bit symbols 0,
// 1, 2, 3. Two 20-bit matches (length 4 distance 4, length 8 distance 8) start at item bits 19 and
// 39, and the end item takes bits 59 to 65, reaching into the ninth byte.
Bytes WorkedExample()
{
    Bytes block(41, 0);
    block[8] = 0x1E;  // presence of 'A' to 'D'
    const uint8_t items[] = {0x09, 0x44, 0x03, 0x04, 0x00, 0x84, 0x00, 0x08, 0x00};
    for (size_t i = 0; i < sizeof items; ++i)
        block[32 + i] = items[i];
    return block;
}

TEST(ReadBits, TakesFieldsLeastSignificantBitFirst)
{
    const uint8_t block[] = {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A, 0xAB};
    struct Case {
        uint32_t position, width, expected;
    };
    // A field may touch five bytes: 32 bits from bit 4 need bytes 0 to 4. Width 0 returns before a
    // byte is looked at, and at position 0xFFFFFFF0 the byte index 0x1FFFFFFE is already past the
    // block.
    const Case cases[] = {
        {0, 0, 0},
        {5, 0, 0},
        {0, 4, 0x8},
        {4, 4, 0x7},
        {0, 32, 0x12345678u},
        {32, 32, 0x9ABCDEF0u},
        {4, 32, 0x01234567u},  // straddles two words
        {28, 8, 0x01},         // low nibble from word 0, high from word 1
        {3, 9, (0x5678u >> 3) & 0x1FF},
        {31, 1, 0},
        {60, 12, 0xAB9},       // runs into the last, partial word
        {68, 8, 0x0A},         // bits past the end read as zero
        {72, 8, 0},            // wholly past the end
        {0xFFFFFFF0u, 16, 0},  // far past the end, no wrap-around
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ReadBits(block, sizeof block, c.position, c.width))
            << "position " << c.position << " width " << c.width;
}

TEST(UnpackBlock, BlocksOfAtMost32BytesArePlainCopies)
{
    // Even bytes that would decode as a coded block are copied.
    Bytes looksCoded = WorkedExample();
    // 32 is the last size copied as it is. Size 0 succeeds too, because the copy then allocates
    // one byte and so returns a buffer rather than null.
    for (uint32_t n : {0u, 1u, 31u, 32u}) {
        Bytes stored(looksCoded.begin(), looksCoded.begin() + n);
        Unpacked u = Unpack(stored);
        ASSERT_TRUE(u.ok) << n;
        EXPECT_EQ(stored, u.bytes) << n;
    }
}

TEST(UnpackBlock, WorkedExampleExpandsToFourTimesABCD)
{
    Unpacked u = Unpack(WorkedExample());
    ASSERT_TRUE(u.ok);
    // Four literals, then a match of 4 at distance 4 makes 8 bytes, and one of 8 at distance 8
    // makes 16.
    EXPECT_EQ(Text("ABCDABCDABCDABCD"), u.bytes);
    // The same block from the test builder, so the builder is trusted below.
    Bytes built =
        BlockBuilder({'A', 'B', 'C', 'D'}).Literals("ABCD").Match(4, 4).Match(8, 8).End().Stored();
    EXPECT_EQ(WorkedExample(), built);
}

TEST(UnpackBlock, EndItemRightAfterAnEmptyAlphabetGivesNothing)
{
    // 33 bytes is the shortest block that is decoded rather than copied. The single item byte 0x01
    // is a run flag with length 0, which is the end item.
    Bytes stored(33, 0);
    stored[32] = 0x01;
    Unpacked u = Unpack(stored);
    ASSERT_TRUE(u.ok);
    EXPECT_TRUE(u.bytes.empty());
}

TEST(UnpackBlock, SymbolWidthIsTheBitLengthOfTheAlphabetSize)
{
    struct Case {
        size_t alphabetSize;
        uint32_t width;
    };
    // The width follows the alphabet's size, not its highest symbol: 4 symbols need 3 bits because
    // 4 is binary 100, although symbol 3 would fit in 2.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {127, 7}, {128, 8}, {255, 8}, {256, 9}};
    for (const Case& c : cases) {
        std::vector<uint8_t> alphabet;
        // Spreads the values over the byte range without repeats: a size of 3 gives 255, 170, 85.
        // They are sorted afterwards because the decoder numbers symbols by ascending byte value,
        // and `expected` relies on the same numbering.
        for (size_t i = 0; i < c.alphabetSize; ++i)
            alphabet.push_back((uint8_t)(255 - i * 256 / c.alphabetSize));
        std::sort(alphabet.begin(), alphabet.end());
        BlockBuilder b(alphabet);
        ASSERT_EQ(c.width, b.Width());
        // Every symbol once (in chunks of 63), highest first.
        Bytes expected;
        std::vector<uint32_t> run;
        for (size_t s = c.alphabetSize; s-- > 0;) {
            run.push_back((uint32_t)s);
            expected.push_back(alphabet[s]);
            // 63 is the most a 6-bit run length can say. The check for s == 0 flushes the last,
            // shorter run; a run of none would be read as the end item.
            if (run.size() == 63 || s == 0) {
                b.Symbols(run);
                run.clear();
            }
        }
        b.End();
        Bytes stored = b.Stored();
        // 32 presence bytes + (7 bits per run + width per symbol) + end item.
        size_t runs = (c.alphabetSize + 62) / 63;
        // For 256 symbols that is 5 runs: 256 + 35 + 2304 + 7 = 2602 bits.
        EXPECT_EQ(256 + 7 * runs + c.width * c.alphabetSize + 7, b.bits.bitCount);
        Unpacked u = Unpack(stored);
        ASSERT_TRUE(u.ok) << c.alphabetSize;
        EXPECT_EQ(expected, u.bytes) << c.alphabetSize;
    }
}

TEST(UnpackBlock, LongRunsAndMatchesRepeatWhatCameBefore)
{
    struct Case {
        const char* name;
        BlockBuilder block;
        std::string expected;
    };
    std::string abc = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijk";  // 63
    std::vector<uint8_t> letters;
    for (char c = 'a'; c <= 'z'; ++c)
        letters.push_back((uint8_t)c);
    // Distances equal to the length are the shortest the decoder accepts. In the fourth case the
    // output is 15 bytes long when the second match starts, so distance 12 begins at index 3 and
    // yields "defg".
    std::vector<Case> cases = {
        {"run of 63 then another run", BlockBuilder(letters).Literals(abc).Literals("xyz").End(),
         abc + "xyz"},
        {"L=4 d=4", BlockBuilder(letters).Literals("wxyz").Match(4, 4).End(), "wxyzwxyz"},
        {"L=19 d=19", BlockBuilder(letters).Literals("abcdefghijklmnopqrs").Match(19, 19).End(),
         "abcdefghijklmnopqrsabcdefghijklmnopqrs"},
        {"match reaching back past older output",
         BlockBuilder(letters).Literals("abcdefghij").Match(5, 10).Match(4, 12).End(),
         "abcdefghijabcdedefg"},
        {"distance 32767",
         [&] {
             BlockBuilder b(letters);
             // 32767 is the largest distance 15 bits can hold. 520 runs make 32760 bytes, 7 too
             // few to reach back that far, so 521 is the least that works.
             for (int i = 0; i < 521; ++i)
                 b.Literals(abc);  // 32823 bytes
             b.Match(19, 32767).End();
             return b;
         }(),
         [&] {
             std::string s;
             for (int i = 0; i < 521; ++i)
                 s += abc;
             return s + s.substr(s.size() - 32767, 19);
         }()},
    };
    for (Case& c : cases) {
        Unpacked u = Unpack(c.block.Stored());
        ASSERT_TRUE(u.ok) << c.name;
        EXPECT_EQ(Text(c.expected), u.bytes) << c.name;
    }
}

TEST(UnpackBlock, BitsAfterTheEndItemAreIgnored)
{
    BlockBuilder b({'A', 'B', 'C', 'D'});
    b.Literals("DCBA").End();
    for (uint8_t fill : {0x00, 0xFF, 0xA5}) {
        // 282 bits end 2 bits into byte 35. The fill is therefore shifted up by 2 below, which
        // leaves the end item's own last two bits alone.
        ASSERT_EQ(256u + 7 + 12 + 7, b.bits.bitCount);
        Bytes stored = b.Stored(40, fill);
        // Also set the bits that share the end item's last byte.
        stored[b.bits.bitCount / 8] |= (uint8_t)(fill << (b.bits.bitCount % 8));
        Unpacked u = Unpack(stored);
        ASSERT_TRUE(u.ok) << (int)fill;
        EXPECT_EQ(Text("DCBA"), u.bytes) << (int)fill;
    }
}

// Counts the package allocations while it is installed, and can make the
// one numbered `failAt` (from 1) fail.
struct CountingAllocator {
    // Static because the allocator table holds plain functions with no object to reach. Instances
    // share these counters, and constructing one resets them.
    static int calls;
    static int failAt;
    // Counting happens before the comparison, so the first call is number 1 and a failAt of 0
    // never matches.
    static void* Allocate(size_t size) { return ++calls == failAt ? nullptr : malloc(size); }
    static void* Reallocate(void* block, size_t size)
    {
        return ++calls == failAt ? nullptr : realloc(block, size);
    }
    // Declared ahead of `before`, so the table is filled in by the time `before`'s initializer
    // installs it.
    const PackageAllocator table = {Allocate, Reallocate};
    const PackageAllocator* before;
    explicit CountingAllocator(int failing = 0) : before(SetPackageAllocator(&table))
    {
        calls = 0;
        failAt = failing;
    }
    ~CountingAllocator() { SetPackageAllocator(before); }
};
int CountingAllocator::calls = 0;
int CountingAllocator::failAt = 0;

// A long run of one byte value: literal runs and then matches that reach
// far past twice the stored size. The output is allocated once, however
// long it gets (growing it item by item made start-up quadratic).
TEST(UnpackBlock, OutputIsAllocatedOnceAtItsExactSize)
{
    // The two runs give 63 + 19 = 82 bytes and each match adds 19, so 20000 matches give 380082.
    for (uint32_t matches : {0u, 5u, 20000u}) {
        BlockBuilder b({'z'});
        b.Symbols(std::vector<uint32_t>(63, 0)).Symbols(std::vector<uint32_t>(19, 0));
        for (uint32_t i = 0; i < matches; ++i)
            b.Match(19, 19);
        b.End();
        Bytes stored = b.Stored(40, 0xFF);
        Unpacked u;
        int calls;
        {
            // The inner scope puts the previous allocator back before the checks run. Unpack's own
            // vectors do not use the package allocator, so they do not disturb the count.
            CountingAllocator counting;
            u = Unpack(stored);
            calls = CountingAllocator::calls;
        }
        ASSERT_TRUE(u.ok) << matches;
        EXPECT_EQ(Bytes(82 + 19 * matches, 'z'), u.bytes) << matches;
        EXPECT_EQ(1, calls) << matches;
    }
}

TEST(UnpackBlock, AnAllocationFailureIsToldApartFromADamagedBlock)
{
    Bytes example = WorkedExample();
    Bytes plain = Text("short and plain");
    // The two blocks reach different allocations: the example the one for decoded output, the
    // 15-byte text the one for a plain copy.
    for (const Bytes* stored : {&example, &plain}) {
        CountingAllocator failing(1);
        Unpacked u = Unpack(*stored);
        EXPECT_FALSE(u.ok);
        EXPECT_EQ(BLOCK_OUT_OF_MEMORY, u.failure);
    }
}

TEST(UnpackBlock, InvalidBlocksFail)
{
    std::vector<uint8_t> abcd = {'A', 'B', 'C', 'D'};
    struct Case {
        const char* what;
        Bytes stored;
        BlockFailure reason;
    };
    auto cut = [](Bytes b, size_t n) {
        b.resize(n);
        return b;
    };
    Bytes example = WorkedExample();
    // The measuring pass runs first and reports cut-off items, so the symbol and distance cases
    // need an end item to get as far as the decoder. Symbols 4 and 7 fit the 3-bit field yet lie
    // outside four letters. The distance is compared with the output so far before it is compared
    // with the length, which is why a first match at distance 4 counts as before the start.
    std::vector<Case> cases = {
        {"symbol equal to K", BlockBuilder(abcd).Symbols({0, 4}).End().Stored(),
         BLOCK_SYMBOL_OUTSIDE_ALPHABET},
        {"symbol above K", BlockBuilder(abcd).Symbols({7}).End().Stored(),
         BLOCK_SYMBOL_OUTSIDE_ALPHABET},
        {"literal with an empty alphabet", BlockBuilder({}).Symbols({0}).End().Stored(),
         BLOCK_SYMBOL_OUTSIDE_ALPHABET},
        {"distance beyond the output",
         BlockBuilder(abcd).Literals("ABCD").Match(4, 5).End().Stored(),
         BLOCK_DISTANCE_BEFORE_START},
        {"distance shorter than the length",
         BlockBuilder(abcd).Literals("ABCDABCD").Match(8, 4).End().Stored(),
         BLOCK_DISTANCE_BELOW_LENGTH},
        {"distance zero", BlockBuilder(abcd).Literals("ABCD").Match(4, 0).End().Stored(),
         BLOCK_DISTANCE_BELOW_LENGTH},
        {"match first", BlockBuilder(abcd).Match(4, 4).End().Stored(), BLOCK_DISTANCE_BEFORE_START},
        {"no end item, zero padding", BlockBuilder(abcd).Literals("ABCD").Stored(33),
         BLOCK_CUT_OFF},
        {"no end item after a match", BlockBuilder(abcd).Literals("ABCD").Match(4, 4).Stored(0),
         BLOCK_CUT_OFF},
        {"end item cut off", cut(example, 40), BLOCK_CUT_OFF},
        {"match cut off", cut(example, 36), BLOCK_CUT_OFF},
        {"run cut inside its symbols",
         cut(BlockBuilder(abcd).Literals(std::string(40, 'A')).End().Stored(), 40), BLOCK_CUT_OFF},
        {"presence set only", Bytes(33, 0), BLOCK_CUT_OFF},
        {"all ones", Bytes(64, 0xFF), BLOCK_CUT_OFF},
    };
    refusal::ExpectRefusals(cases, [](const Case& c) {
        Unpacked u = Unpack(c.stored);
        EXPECT_FALSE(u.ok);
        return u.failure;
    });
}

// The load expands blocks straight from the scrambled package bytes. Whatever
// the block and wherever it lies in the package (across the keystream's
// 8192-byte period too), that gives what descrambling first and expanding
// gives: the same bytes, or the same failure.
TEST(UnpackScrambledBlock, ExpandsLikeTheDescrambledBlockAtAnyOffset)
{
    std::vector<uint8_t> abcd = {'A', 'B', 'C', 'D'};
    std::vector<uint8_t> many;
    // 7 is odd, so multiplying by it repeats no value modulo 256 and the alphabet really has 200
    // entries.
    for (uint32_t v = 0; v < 200; ++v)
        many.push_back((uint8_t)(v * 7 + 3));
    BlockBuilder longBlock(many);
    for (uint32_t run = 0; run < 200; ++run) {
        std::vector<uint32_t> symbols;
        for (uint32_t i = 0; i < 63; ++i)
            symbols.push_back((run * 31 + i * 17) % 200);
        // Distances cycle through 63, 126 and 189. Before the match in round r the output holds
        // 82r + 63 bytes, so each distance stays within it.
        longBlock.Symbols(symbols).Match(19, 63 * (run % 3 + 1));
    }
    longBlock.End();
    const Bytes blocks[] = {
        Text("a plain copy"),
        WorkedExample(),
        longBlock.Stored(),
        longBlock.Stored(longBlock.bits.bytes.size() + 5, 0x5A),  // a tail of single bytes
        BlockBuilder(abcd).Symbols({0, 4}).End().Stored(),        // outside the alphabet
        BlockBuilder(abcd).Match(4, 4).End().Stored(),            // before the start
        BlockBuilder(abcd).Literals("ABCD").Stored(33),           // no end item
    };
    KeystreamTable table;
    table.Build(0x9E3779B9u);
    for (const Bytes& plain : blocks) {
        const Unpacked expected = Unpack(plain);
        // 8187 lies 5 bytes before the period's end, so even the 12-byte text crosses it; the last
        // offset wraps to 100.
        for (uint32_t offset : {8u, 8187u, 3u * 8192u + 100u}) {
            Bytes scrambled = plain;
            // The key is XORed in, so applying it to plain bytes scrambles them. The offset must
            // be the one passed to UnpackScrambledBlock, or the key bytes would not line up.
            table.Apply(scrambled.data(), (uint32_t)scrambled.size(), offset);
            testpkg::ExactCopy exact(scrambled);
            Unpacked got;
            uint32_t size = 0;
            uint8_t* out =
                UnpackScrambledBlock(exact.bytes, exact.size, table, offset, &size, &got.failure);
            if (out) {
                got.ok = true;
                got.bytes.assign(out, out + size);
                free(out);
            }
            EXPECT_EQ(expected.ok, got.ok) << plain.size() << " bytes at " << offset;
            EXPECT_EQ(expected.failure, got.failure) << plain.size() << " bytes at " << offset;
            EXPECT_EQ(expected.bytes, got.bytes) << plain.size() << " bytes at " << offset;
        }
    }
    // Guards the comparison itself: two equal failures would also match, and a long block shorter
    // than 8192 bytes might not cross the period from each offset.
    EXPECT_TRUE(Unpack(longBlock.Stored()).ok);
    EXPECT_GT(longBlock.Stored().size(), 8192u);
}

TEST(UnpackBlock, RefusesABlockWhoseBufferWouldOutgrow32Bits)
{
    // Only the size is checked before anything else is read.
    Bytes small(64, 0);
    uint32_t size = 0;
    // Twice 0x80000000 plus the slack exceeds 32 bits, so the call returns before touching the 64
    // real bytes. Leaving out `failure` also exercises the null default.
    EXPECT_EQ(nullptr, UnpackBlock(small.data(), 0x80000000u, &size));
    BlockFailure failure;
    EXPECT_EQ(nullptr, UnpackBlock(small.data(), 0xFFFFFFFFu, &size, &failure));
    EXPECT_EQ(BLOCK_TOO_LARGE, failure);
}

}  // namespace
