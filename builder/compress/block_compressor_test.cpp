#include "builder/compress/block_compressor.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "builder/compress/block_format.h"
#include "builder/compress/match_finder.h"
#include "tests/util/sample_bytes_test_util.h"
#include "package/unpack_block.h"

namespace {

struct Input {
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<Input> Inputs()
{
    std::vector<uint8_t> all256(512);
    for (size_t i = 0; i < all256.size(); ++i)
        all256[i] = uint8_t(i * 7);
    std::vector<uint8_t> period3;
    for (int i = 0; i < 3000; ++i)
        period3.push_back("abc"[i % 3]);
    std::vector<uint8_t> farRepeat = PseudoRandomBytes(33500, 5);
    farRepeat.insert(farRepeat.end(), farRepeat.begin(),
                     farRepeat.begin() + 2000);  // beyond the window
    std::vector<uint8_t> nearWindow = PseudoRandomBytes(32767 + 50, 9);
    std::copy(nearWindow.begin(), nearWindow.begin() + 50,
              nearWindow.end() - 50);  // exactly 32767 back
    std::vector<uint8_t> mixed = WordSoup(9000, 3);
    // Period 13 broken every 23 bytes: close copies on the search path hide the far ones.
    std::vector<uint8_t> brokenPeriod = PseudoRandomBytes(6000, 7, 2);
    for (size_t i = 13; i < brokenPeriod.size(); ++i)
        if (i % 23 != 0)
            brokenPeriod[i] = brokenPeriod[i - 13];
    std::vector<uint8_t> rnd = PseudoRandomBytes(3000, 11);
    mixed.insert(mixed.end(), rnd.begin(), rnd.end());
    return {
        {"empty", {}},
        {"one byte", {42}},
        {"33 bytes", PseudoRandomBytes(33, 1)},
        {"one value", std::vector<uint8_t>(5000, 'x')},
        {"two values", PseudoRandomBytes(4000, 2, 2)},
        {"all 256 values", all256},
        {"period 3", period3},
        {"broken period 13", brokenPeriod},
        {"text", WordSoup(12000, 1)},
        {"incompressible", PseudoRandomBytes(12000, 3)},
        {"repeat beyond window", farRepeat},
        {"repeat at 32767", nearWindow},
        {"text then noise", mixed},
        {"short text", BytesOf("ABCDABCDABCDABCD hello hello hello hello")},
    };
}

std::vector<uint8_t> Expand(const std::vector<uint8_t>& block)
{
    uint32_t size = 0;
    uint8_t* out = UnpackBlock(block.data(), uint32_t(block.size()), &size);
    EXPECT_NE(out, nullptr);
    std::vector<uint8_t> v;
    if (out)
        v.assign(out, out + size);
    free(out);
    return v;
}

TEST(PackBlock, EveryLevelRoundTrips)
{
    for (const Input& in : Inputs()) {
        for (CompressLevel level : {CompressLevel::Store, CompressLevel::Fast, CompressLevel::Best,
                                    CompressLevel::Reference}) {
            if (level == CompressLevel::Reference && in.bytes.size() > 8000)
                continue;
            std::vector<uint8_t> block = PackBlock(in.bytes.data(), in.bytes.size(), level);
            ASSERT_GT(block.size(), 32u) << in.name;
            EXPECT_EQ(Expand(block), in.bytes) << in.name << " level " << int(level);
        }
    }
}

TEST(PackBlock, BestIsNeverWorseThanFast)
{
    for (const Input& in : Inputs()) {
        size_t best = PackBlock(in.bytes.data(), in.bytes.size(), CompressLevel::Best).size();
        size_t fast = PackBlock(in.bytes.data(), in.bytes.size(), CompressLevel::Fast).size();
        EXPECT_LE(best, fast) << in.name;
    }
}

// The exhaustive search costs up to 32767 comparisons a byte; unoptimised
// sanitizer builds skip the window-sized inputs (the round trips above still
// run them there).
#if defined(__SANITIZE_ADDRESS__)
const size_t kExhaustiveLimit = 13000;
#else
const size_t kExhaustiveLimit = SIZE_MAX;
#endif

// Every reported pair must copy equal bytes from a distance the format allows.
void ExpectValidPairs(const Input& in, const LongestMatches& m)
{
    for (size_t p = 0; p < in.bytes.size(); ++p) {
        unsigned len = m.length[p];
        if (len == 0)
            continue;
        uint32_t d = m.distance[p];
        ASSERT_TRUE(len >= BLOCK_MIN_MATCH && d >= len && d <= p && d <= BLOCK_MAX_DISTANCE)
            << in.name << " at " << p;
        ASSERT_EQ(0, memcmp(&in.bytes[p], &in.bytes[p - d], len)) << in.name << " at " << p;
    }
}

// The tree finder is exact. `best` walks the tree once a byte instead and may
// miss a longest match now and then; its blocks stay within 0.1% of the optimum.
TEST(PackBlock, FindersAndBestAgainstTheExhaustiveSearch)
{
    for (const Input& in : Inputs()) {
        if (in.bytes.size() > kExhaustiveLimit)
            continue;
        LongestMatches tree, near, all;
        FindLongestMatchesExhaustive(in.bytes.data(), in.bytes.size(), all);
        FindLongestMatches(in.bytes.data(), in.bytes.size(), tree);
        ASSERT_EQ(tree.length, all.length) << in.name;
        ExpectValidPairs(in, tree);
        FindNearLongestMatches(in.bytes.data(), in.bytes.size(), near);
        ExpectValidPairs(in, near);
        for (size_t p = 0; p < in.bytes.size(); ++p)
            ASSERT_LE(near.length[p], all.length[p]) << in.name << " at " << p;
        size_t best = PackBlock(in.bytes.data(), in.bytes.size(), CompressLevel::Best).size();
        size_t reference =
            PackBlock(in.bytes.data(), in.bytes.size(), CompressLevel::Reference).size();
        EXPECT_LE(best, reference + reference / 1000) << in.name;
        EXPECT_GE(best, reference) << in.name;  // nothing beats the optimum
    }
}

// Small segments put many borders into the test inputs (each segment also
// walks the 32 KiB before it, so the smallest sizes only on short inputs).
// The joined parse must expand to the input, never beat the one-piece
// optimum, and stay near it.
TEST(PackBlock, SegmentsJoinIntoOneBlock)
{
    for (const Input& in : Inputs()) {
        for (CompressLevel level :
             {CompressLevel::Store, CompressLevel::Fast, CompressLevel::Best}) {
            for (size_t segment : {size_t(1), size_t(61), size_t(4096)}) {
                if (in.bytes.size() / segment > 100)
                    continue;
                std::vector<uint8_t> block =
                    PackBlock(in.bytes.data(), in.bytes.size(), level, segment);
                EXPECT_EQ(Expand(block), in.bytes)
                    << in.name << " level " << int(level) << " segment " << segment;
            }
        }
        if (in.bytes.size() > kExhaustiveLimit)
            continue;
        size_t optimum =
            PackBlock(in.bytes.data(), in.bytes.size(), CompressLevel::Reference).size();
        size_t joined =
            PackBlock(in.bytes.data(), in.bytes.size(), CompressLevel::Best, 4096).size();
        size_t borders = in.bytes.size() / 4096;
        EXPECT_GE(joined, optimum) << in.name;
        // A border costs at most the matches that would cross it: a few bytes.
        EXPECT_LE(joined, optimum + optimum / 1000 + borders * 4) << in.name;
    }
}

TEST(PackBlock, KnownSizes)
{
    // A B C D four times: eight literals (7 + 8 * 3 bits) and one match of 8
    // at distance 8 beat the four-literal parse, 256 + 58 bits in all.
    std::vector<uint8_t> abcd = BytesOf("ABCDABCDABCDABCD");
    EXPECT_EQ(PackBlock(abcd.data(), abcd.size(), CompressLevel::Best).size(), 40u);
    // Stored as literals only: presence set, a run header per 63 literals of
    // 9 bits each (all 256 values occur), end item.
    std::vector<uint8_t> noise(630);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7);
    size_t bits = 256 + 10 * (7 + 63 * 9) + 7;
    EXPECT_EQ(PackBlock(noise.data(), noise.size(), CompressLevel::Store).size(), (bits + 7) / 8);
    // Store in segments: the literals run on across the borders.
    EXPECT_EQ(PackBlock(noise.data(), noise.size(), CompressLevel::Store, 10).size(),
              (bits + 7) / 8);
    // Empty input: presence set and end item only.
    EXPECT_EQ(PackBlock(nullptr, 0, CompressLevel::Best).size(), 33u);
}

}  // namespace
