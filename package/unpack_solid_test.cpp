#include "package/unpack_solid.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "package/package_node.h"
#include "package/package_reader.h"
#include "tests/util/solid_reference_test_util.h"
#include "tests/util/package_bytes_test_util.h"
#include "package/tree_load.h"

namespace {

using testpkg::Bytes;

// Writes second-format blocks by hand: every main symbol gets a 9-bit code
// and every distance symbol a 7-bit one, so symbol s is simply the number s
// in that many bits (the canonical code of equal lengths).
struct SolidBlockWriter {
    Bytes payload;
    uint64_t bit = 0;
    Bytes block;

    void Bit(uint32_t b)
    {
        if (bit % 8 == 0)
            payload.push_back(0);
        payload.back() |= uint8_t(b << (bit % 8));
        ++bit;
    }
    void Field(uint32_t value, uint32_t width)
    {
        for (uint32_t i = 0; i < width; ++i)
            Bit((value >> i) & 1u);
    }
    void Code(uint32_t symbol, uint32_t width)
    {
        for (uint32_t i = width; i-- > 0;)
            Bit((symbol >> i) & 1u);
    }
    void StartChunk()
    {
        payload.clear();
        bit = 0;
        for (uint32_t s = 0; s < SOLID_MAIN_SYMBOLS; ++s)
            Field(9, 4);
        for (uint32_t s = 0; s < SOLID_DISTANCE_SYMBOLS; ++s)
            Field(7, 4);
    }
    void Literal(uint8_t byte) { Code(byte, 9); }
    // A match of `length` at a new distance.
    void Match(uint32_t length, uint32_t distance)
    {
        PutLength(length);
        uint32_t below = distance - 1, slot = below;
        if (below >= 4) {
            uint32_t top = 31 - (uint32_t)__builtin_clz(below);
            slot = 2 * top + ((below >> (top - 1)) & 1u);
        }
        Code(SOLID_REPEATS + slot, 7);
        Field(below - SolidDistanceBase(slot), SolidDistanceExtraBits(slot));
    }
    void Repeat(uint32_t length, uint32_t which)
    {
        PutLength(length);
        Code(which, 7);
    }
    void PutLength(uint32_t length)
    {
        uint32_t slot = 0;
        while (slot + 1 < SOLID_LENGTH_SLOTS && SolidLengthBase(slot + 1) <= length)
            ++slot;
        Code(256 + slot, 9);
        Field(length - SolidLengthBase(slot), SolidLengthExtraBits(slot));
    }
    static void Put32(Bytes& out, uint32_t v) { testpkg::PutU32(out, v); }
    void EndChunk(uint32_t produces)
    {
        block.push_back(SOLID_CHUNK_CODED);
        Put32(block, produces);
        Put32(block, (uint32_t)payload.size());
        block.insert(block.end(), payload.begin(), payload.end());
    }
    void RawChunk(const Bytes& bytes)
    {
        block.push_back(SOLID_CHUNK_RAW);
        Put32(block, (uint32_t)bytes.size());
        Put32(block, (uint32_t)bytes.size());
        block.insert(block.end(), bytes.begin(), bytes.end());
    }
    Bytes Finish(uint32_t size) const
    {
        Bytes out(SOLID_ZERO_BYTES, 0);
        out.insert(out.end(), SOLID_TAG, SOLID_TAG + 4);
        out.push_back((uint8_t)SOLID_VERSION);
        Put32(out, size);
        out.insert(out.end(), block.begin(), block.end());
        return out;
    }
};

struct Expanded {
    bool ok = false;
    Bytes bytes;
    BlockFailure failure = BLOCK_EXPANDS;
};

// Expands `block` after the nodes `earlier`, with the installer's decoder.
Expanded Expand(const Bytes& block, const std::vector<Bytes>& earlier = {})
{
    SolidHistory history;
    for (const Bytes& node : earlier)
        EXPECT_TRUE(history.Add(node.data(), (uint32_t)node.size()));
    testpkg::ExactCopy exact(block);
    Expanded result;
    uint32_t size = 0;
    uint8_t* out =
        UnpackSolidBlock(exact.bytes, exact.size, nullptr, 0, history, &size, &result.failure);
    if (out) {
        result.ok = true;
        result.bytes.assign(out, out + size);
        free(out);
    }
    return result;
}

Bytes Concatenated(const std::vector<Bytes>& nodes)
{
    Bytes all;
    for (const Bytes& n : nodes)
        all.insert(all.end(), n.begin(), n.end());
    return all;
}

// The installer's decoder and the reference agree on the block: the same
// bytes, or both refuse it.
void ExpectAgreement(const Bytes& block, const std::vector<Bytes>& earlier = {})
{
    Expanded fast = Expand(block, earlier);
    Bytes slow;
    bool slowOk = solid_reference::Expand(block, Concatenated(earlier), slow);
    ASSERT_EQ(fast.ok, slowOk) << BlockFailureText(fast.failure);
    if (slowOk) {
        EXPECT_EQ(fast.bytes, slow);
    }
}

TEST(SolidBlock, FirstFormatRefusesEveryBlockWithTheSolidHead)
{
    // Whatever follows the head, the first format's decoder sees a match
    // before any output and refuses it.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        SolidBlockWriter w;
        Bytes block = w.Finish(0);
        block.resize(SOLID_ZERO_BYTES + 4 + (round % 64));
        for (size_t i = SOLID_ZERO_BYTES + 4; i < block.size(); ++i)
            block[i] = (uint8_t)random();
        if (round % 3 == 0)
            block.resize(SOLID_HEADER_BYTES + 200, (uint8_t)random());
        uint32_t size = 0;
        BlockFailure failure = BLOCK_EXPANDS;
        testpkg::ExactCopy exact(block);
        uint8_t* out = UnpackBlock(exact.bytes, exact.size, &size, &failure);
        ASSERT_EQ(out, nullptr) << "round " << round;
        // Refused as a match before any output, or, when the block ends
        // within that match's fields, as cut off.
        EXPECT_TRUE(failure == BLOCK_DISTANCE_BEFORE_START || failure == BLOCK_CUT_OFF)
            << BlockFailureText(failure);
        EXPECT_TRUE(IsSolidBlock(exact.bytes, exact.size));
    }
}

TEST(SolidBlock, ExpandsLiteralsMatchesAndRepeats)
{
    SolidBlockWriter w;
    w.StartChunk();
    for (char c : std::string("tEvo"))
        w.Literal((uint8_t)c);
    w.Match(8, 4);    // tEvotEvo (overlapping its own output)
    w.Literal('!');
    w.Repeat(4, 0);   // distance 4 again: Evo!
    w.Match(2, 1);    // !!
    w.Repeat(3, 1);   // distance 4, which the match above pushed to second place: o!!
    w.EndChunk(4 + 8 + 1 + 4 + 2 + 3);
    Bytes block = w.Finish(22);
    Expanded e = Expand(block);
    ASSERT_TRUE(e.ok) << BlockFailureText(e.failure);
    EXPECT_EQ(std::string(e.bytes.begin(), e.bytes.end()), "tEvotEvotEvo!Evo!!!o!!");
    ExpectAgreement(block);
}

// The worked example of docs/package-format.md, byte for byte.
TEST(SolidBlock, ExpandsTheDocumentedExample)
{
    Bytes block(SOLID_ZERO_BYTES, 0);
    const uint8_t rest[] = {
        0x74, 0x45, 0x76, 0x32, 0x01, 0x10, 0x00, 0x00, 0x00,  // tag, version, size 16
        0x01, 0x10, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00,  // coded chunk: 16 from 18
        0xFF, 0x3F, 0x21, 0x8F, 0xCA, 0x0F, 0x02, 0xF3, 0xFF,
        0xFF, 0x2F, 0xCD, 0x6B, 0x6F, 0xC4, 0xEF, 0x31, 0x0F};
    block.insert(block.end(), rest, rest + sizeof rest);
    Expanded e = Expand(block);
    ASSERT_TRUE(e.ok) << BlockFailureText(e.failure);
    EXPECT_EQ(std::string(e.bytes.begin(), e.bytes.end()), "tEvotEvotEvotEvo");
    ExpectAgreement(block);
}

TEST(SolidBlock, CopiesAcrossEarlierNodes)
{
    // Three earlier nodes; one match starts in the first, runs through the
    // second (empty) and third and on into this node's own bytes.
    std::vector<Bytes> earlier = {testpkg::BytesOf("abcdef"), {}, testpkg::BytesOf("XY")};
    SolidBlockWriter w;
    w.StartChunk();
    w.Literal('z');
    w.Match(10, 9);  // from 'a', 9 bytes back: abcdefXYz then the 'a' it just wrote
    w.EndChunk(11);
    Expanded e = Expand(w.Finish(11), earlier);
    ASSERT_TRUE(e.ok) << BlockFailureText(e.failure);
    EXPECT_EQ(std::string(e.bytes.begin(), e.bytes.end()), "zabcdefXYza");
    ExpectAgreement(w.Finish(11), earlier);
}

TEST(SolidBlock, RawAndCodedChunksFollowEachOther)
{
    SolidBlockWriter w;
    w.RawChunk(testpkg::BytesOf("0123456789"));
    w.StartChunk();
    w.Match(10, 10);
    w.Literal('.');
    w.EndChunk(11);
    Expanded e = Expand(w.Finish(21));
    ASSERT_TRUE(e.ok) << BlockFailureText(e.failure);
    EXPECT_EQ(std::string(e.bytes.begin(), e.bytes.end()), "01234567890123456789.");
}

TEST(SolidBlock, RefusesDamage)
{
    struct Case {
        const char* what;
        Bytes block;
        std::vector<Bytes> earlier;
        BlockFailure failure;
    };
    auto oneChunk = [](auto body, uint32_t produces, uint32_t size) {
        SolidBlockWriter w;
        w.StartChunk();
        body(w);
        w.EndChunk(produces);
        return w.Finish(size);
    };
    auto literals = [](SolidBlockWriter& w) {
        w.Literal('a');
        w.Literal('b');
    };
    Bytes goodBlock = oneChunk(literals, 2, 2);
    Bytes version = goodBlock;
    version[SOLID_ZERO_BYTES + 4] = 2;
    Bytes cut = goodBlock;
    cut.pop_back();
    Bytes trailing = goodBlock;
    trailing.push_back(0);
    Bytes badKind = goodBlock;
    badKind[SOLID_HEADER_BYTES] = 7;
    Bytes overfull = goodBlock;  // every main length 1: far more codes than fit
    overfull[SOLID_HEADER_BYTES + SOLID_CHUNK_HEAD_BYTES] = 0x11;
    const Case cases[] = {
        {"unknown version", version, {}, BLOCK_UNKNOWN_VERSION},
        {"size larger than the chunks", oneChunk(literals, 2, 3), {}, BLOCK_SIZES_DISAGREE},
        {"chunk says more than its symbols", oneChunk(literals, 3, 3), {}, BLOCK_CUT_OFF},
        {"stored bytes cut off", cut, {}, BLOCK_CUT_OFF},
        {"bytes after the last chunk", trailing, {}, BLOCK_CUT_OFF},
        {"unknown chunk kind", badKind, {}, BLOCK_SIZES_DISAGREE},
        {"over-full code", overfull, {}, BLOCK_BAD_CODE},
        {"match before the first byte",
         oneChunk([](SolidBlockWriter& w) { w.Literal('a'), w.Match(2, 2); }, 3, 3),
         {},
         BLOCK_DISTANCE_BEFORE_START},
        {"match before the history",
         oneChunk([](SolidBlockWriter& w) { w.Match(2, 5); }, 2, 2),
         {testpkg::BytesOf("abcd")},
         BLOCK_DISTANCE_BEFORE_START},
        {"repeat before the first byte",
         oneChunk([](SolidBlockWriter& w) { w.Literal('a'), w.Repeat(2, 3); }, 3, 3),
         {},
         BLOCK_DISTANCE_BEFORE_START},
        {"match past its chunk",
         oneChunk([](SolidBlockWriter& w) { w.Literal('a'), w.Match(3, 1); }, 3, 3),
         {},
         BLOCK_MATCH_PAST_CHUNK},
    };
    for (const Case& c : cases) {
        Expanded e = Expand(c.block, c.earlier);
        EXPECT_FALSE(e.ok) << c.what;
        EXPECT_EQ(e.failure, c.failure) << c.what << ": " << BlockFailureText(e.failure);
        ExpectAgreement(c.block, c.earlier);
    }
}

TEST(SolidBlock, TreeLoadCopiesFromEarlierSecondFormatNodesOnly)
{
    // A plain node between two solid ones is no part of the history: the
    // second solid block's match reaches back into the first one.
    SolidBlockWriter first;
    first.RawChunk(testpkg::BytesOf("0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ"));
    SolidBlockWriter second;
    second.StartChunk();
    second.Match(40, 40);
    second.EndChunk(40);
    using testpkg::Leaf;
    testpkg::Node root = testpkg::Parent(
        0, {Leaf(100, first.Finish(40), NODE_FLAG_COMPRESSED),
            Leaf(7, testpkg::BytesOf("a plain node, not in the history"), 0),
            Leaf(100, second.Finish(40), NODE_FLAG_COMPRESSED)});
    Bytes package = testpkg::MakePackage(root);
    PackageReader reader;
    ASSERT_TRUE(reader.OpenMemory(package.data(), (uint32_t)package.size()));
    PackageNode tree;
    LoadReport report;
    ASSERT_TRUE(LoadPackageTree(tree, reader, &report)) << LoadFailureText(report.failure);
    ASSERT_EQ(tree.childCount, 3u);
    const PackageNode* last = tree.ChildAt(2);
    EXPECT_EQ(std::string(last->data, last->data + last->size),
              "0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ");
    tree.Reset();
}

TEST(SolidBlock, RandomStreamsAgreeWithTheReference)
{
    // Valid heads with random chunk payloads: mostly refused, sometimes
    // expanded; the two decoders must always agree.
    std::mt19937 random(11);
    std::vector<Bytes> earlier = {testpkg::BytesOf("some earlier node's bytes")};
    for (int round = 0; round < 3000; ++round) {
        SolidBlockWriter w;
        w.StartChunk();
        for (int i = 0; i < 40; ++i)
            w.Field(random(), 8);
        uint32_t produces = 1 + random() % 64;
        w.EndChunk(produces);
        ExpectAgreement(w.Finish(produces), earlier);
    }
}

}  // namespace
