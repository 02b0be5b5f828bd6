#include "package/solid_chunks.h"
#include "package/unpack_solid.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "package/code_filter.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/solid_stream.h"
#include "package/tree_load.h"
#include "tests/util/refusal_test_util.h"
#include "tests/util/package_bytes_test_util.h"
#include "tests/util/solid_reference_test_util.h"

namespace {

using solid_reference::Writer;
using testpkg::Bytes;
using testpkg::BytesOf;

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

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

bool AppendTo(void* context, const uint8_t* bytes, uint32_t n)
{
    Bytes& out = *(Bytes*)context;
    out.insert(out.end(), bytes, bytes + n);
    return true;
}

// `earlier` as one windowed block of raw chunks.
Bytes RawWindowedBlock(const Bytes& earlier, uint8_t bits);

// Expands a windowed `block` through a stream, after the nodes `earlier`,
// opened for the block's own window (the smallest when it has none).
Expanded StreamExpand(const Bytes& block, const std::vector<Bytes>& earlier = {})
{
    const uint8_t stated = block.size() > SOLID_HEADER_BYTES ? block[SOLID_HEADER_BYTES] : 0;
    const uint8_t bits = stated >= SOLID_MIN_WINDOW_BITS && stated <= SOLID_MAX_WINDOW_BITS
                             ? stated
                             : SOLID_MIN_WINDOW_BITS;
    SolidStream stream;
    Expanded result;
    if (!stream.Open(bits)) {
        ADD_FAILURE() << "no memory for a window of 2^" << int(bits);
        return result;
    }
    Bytes ignored;
    const Bytes before = RawWindowedBlock(Concatenated(earlier), bits);
    EXPECT_TRUE(stream.Expand(before.data(), (uint32_t)before.size(), nullptr, 0, AppendTo,
                              &ignored, &result.failure));
    testpkg::ExactCopy exact(block);
    result.ok = stream.Expand(exact.bytes, exact.size, nullptr, 0, AppendTo, &result.bytes,
                              &result.failure);
    return result;
}

// The installer's decoder and the reference agree on the block: the same
// bytes, or both refuse it; so does the stream, for a windowed block.
// Returns the installer's result.
Expanded ExpectAgreement(const Bytes& block, const std::vector<Bytes>& earlier = {})
{
    Expanded fast = Expand(block, earlier);
    if (block.size() > SOLID_ZERO_BYTES + 4 && block[SOLID_ZERO_BYTES + 4] == SOLID_VERSION_WINDOWED) {
        const Expanded streamed = StreamExpand(block, earlier);
        EXPECT_EQ(streamed.ok, fast.ok) << BlockFailureText(streamed.failure);
        EXPECT_EQ(streamed.failure, fast.failure) << BlockFailureText(streamed.failure);
        if (streamed.ok && fast.ok) {
            EXPECT_EQ(streamed.bytes, fast.bytes);
        }
    }
    Bytes slow;
    bool slowOk = solid_reference::Expand(block, Concatenated(earlier), slow);
    EXPECT_EQ(fast.ok, slowOk) << BlockFailureText(fast.failure);
    if (fast.ok && slowOk) {
        EXPECT_EQ(fast.bytes, slow);
    }
    return fast;
}

// A block of one coded chunk written by `tokens`, after `earlier`; the
// chunk says it produces `produces` bytes, or else what the tokens make.
Bytes OneChunk(const std::function<void(Writer&)>& tokens, const std::vector<Bytes>& earlier = {},
               uint32_t produces = 0)
{
    Writer w(Concatenated(earlier));
    w.StartChunk();
    tokens(w);
    if (produces)
        w.EndChunk(produces);
    else
        w.EndChunk();
    return w.Finish();
}

TEST(SolidBlock, FirstFormatRefusesEveryBlockWithTheSolidHead)
{
    // Whatever follows the head, the first format's decoder sees a match
    // before any output and refuses it.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        Bytes block = Writer().Finish(0);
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

// Each kind of token, alone or in the company that changes how it is coded.
TEST(SolidBlock, ExpandsEveryKindOfToken)
{
    Bytes big(300000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 7 + (i >> 9));
    Bytes bigTail(big.end() - 290000, big.end() - 290000 + 6);
    struct Case {
        const char* what;
        std::vector<Bytes> earlier;
        std::function<void(Writer&)> tokens;
        Bytes expected;
    };
    const Case cases[] = {
        {"literals, new distances and repeats",
         {},
         [](Writer& w) {
             for (char c : std::string("tEvo"))
                 w.Literal((uint8_t)c);
             w.Match(8, 4);    // tEvotEvo, overlapping its own output
             w.Literal('!');   // right after a match: XOR the byte 4 back
             w.Repeat(0, 4);   // distance 4 again: Evo!
             w.Match(2, 1);    // !!
             w.Repeat(1, 3);   // distance 4, pushed to second place by the match: o!!
         },
         BytesOf("tEvotEvotEvo!Evo!!!o!!")},
        {"the one-byte token, then a literal after it",
         {},
         [](Writer& w) {
             w.Literal('a');
             w.Literal('b');
             w.Match(2, 2);     // ab
             w.ShortRepeat();   // a, distance 2 kept
             w.Literal('c');    // after a match: XOR the byte 2 back
             w.Literal('d');    // after a literal that followed a match: plain
             w.ShortRepeat();   // c
         },
         BytesOf("ababacdc")},
        {"a literal after a match, XOR a byte of an earlier node",
         {BytesOf("abcdef")},
         [](Writer& w) {
             w.Match(2, 6);   // ab
             w.Literal('Q');  // XOR 'c', six back in the earlier node
             w.Literal('R');
         },
         BytesOf("abQR")},
        {"a literal that equals the byte at repeat distance 0 (coded as zero)",
         {},
         [](Writer& w) {
             w.Literal('x');
             w.Literal('y');
             w.Match(2, 2);
             w.Literal('x');
         },
         BytesOf("xyxyx")},
        {"every short repeat length and the shortest long one",
         {},
         [](Writer& w) {
             w.Literal('z');
             for (uint32_t length = 2; length <= 11; ++length)
                 w.Repeat(0, length);
         },
         Bytes(1 + 65, 'z')},
        {"repeat distances 1 to 3 move to the front; 0 and the one-byte token keep the order",
         {},
         [](Writer& w) {
             for (char c : std::string("0123456789"))
                 w.Literal((uint8_t)c);
             w.Match(2, 5);     // distances 5 1 2 3
             w.Match(2, 10);    // 10 5 1 2
             w.ShortRepeat();   // distance 10, the order kept
             w.Repeat(2, 2);    // distance 1: 1 10 5 2
             w.Repeat(3, 3);    // distance 2: 2 1 10 5
             w.Repeat(3, 2);    // distance 5: 5 2 1 10
         },
         Bytes()},  // filled in below from a plain simulation
        {"long lengths at repeat distance 0 (kind 25), raw bits included",
         {},
         [](Writer& w) {
             w.Literal('L');
             for (uint32_t length : {10u, 24u, 25u, 26u, 100u, 4000u, 65559u})
                 w.Repeat(0, length);
         },
         Bytes(1 + 10 + 24 + 25 + 26 + 100 + 4000 + 65559, 'L')},
        {"the longest lengths at other distances",
         {},
         [](Writer& w) {
             w.Literal('a');
             w.Literal('b');
             w.Match(65551, 2);
             w.Repeat(1, 65551);  // distance 1, the chunk's first, now second
         },
         Bytes()},
        {"every distance below 17 with lengths around the copy's blocks",
         {},
         [](Writer& w) {
             for (char c : std::string("0123456789abcdefg"))
                 w.Literal((uint8_t)c);
             for (uint32_t d = 1; d <= 17; ++d)
                 for (uint32_t length : {2u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 100u})
                     w.Match(length, d);
         },
         Bytes()},
        {"a distance with more than 16 extra bits",
         {big},
         [](Writer& w) { w.Match(6, 290000); },
         bigTail},
        {"distances around the slot edges",
         {big},
         [](Writer& w) {
             for (uint64_t d : {4ull, 5ull, 6ull, 7ull, 8ull, 9ull, 65536ull, 65537ull, 131072ull,
                                131073ull, 262144ull, 262145ull, 299999ull, 300000ull})
                 w.Match(2 + d % 7, d);
         },
         Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes block = OneChunk(c.tokens, c.earlier);
        Expanded e = ExpectAgreement(block, c.earlier);
        ASSERT_TRUE(e.ok) << BlockFailureText(e.failure);
        // Where no bytes are given, the writer's own account of the tokens.
        Writer w(Concatenated(c.earlier));
        w.StartChunk();
        c.tokens(w);
        Bytes simulated(w.all.begin() + w.historySize, w.all.end());
        EXPECT_EQ(e.bytes, simulated);
        if (!c.expected.empty()) {
            EXPECT_EQ(e.bytes, c.expected);
        }
    }
}

// The worked example of docs/package-format.md, byte for byte; the writer
// makes the same bytes from its tokens.
TEST(SolidBlock, ExpandsTheDocumentedExample)
{
    Bytes block(SOLID_ZERO_BYTES, 0);
    const uint8_t rest[] = {
        0x74, 0x45, 0x76, 0x32, 0x02, 0x10, 0x00, 0x00, 0x00,  // tag, version 2, size 16
        0x01, 0x10, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,  // coded chunk: 16 from 12
        0x77, 0x1F, 0x82, 0x01, 0x97, 0xA0, 0x12, 0x00, 0x8D, 0xA1, 0xE4, 0xB5};
    block.insert(block.end(), rest, rest + sizeof rest);
    ASSERT_EQ(block.size(), 62u);
    Expanded e = ExpectAgreement(block);
    ASSERT_TRUE(e.ok) << BlockFailureText(e.failure);
    EXPECT_EQ(Text(e.bytes), "tEvotEvotEvotEvo");

    Bytes written = OneChunk([](Writer& w) {
        for (char c : std::string("tEvo"))
            w.Literal((uint8_t)c);
        w.Repeat(3, 12);  // distance 4, the chunk's fourth repeat distance
    });
    EXPECT_EQ(written, block);
}

TEST(SolidBlock, CopiesAcrossEarlierNodes)
{
    // Three earlier nodes; one match starts in the first, runs through the
    // second (empty) and third and on into this node's own bytes.
    std::vector<Bytes> earlier = {BytesOf("abcdef"), {}, BytesOf("XY")};
    Bytes block = OneChunk(
        [](Writer& w) {
            w.Literal('z');
            w.Match(10, 9);  // from 'a', 9 bytes back: abcdefXYz then the 'a' it just wrote
            w.Literal('!');  // XOR the byte 9 back, 'X' in the third node
        },
        earlier);
    Expanded e = ExpectAgreement(block, earlier);
    ASSERT_TRUE(e.ok) << BlockFailureText(e.failure);
    EXPECT_EQ(Text(e.bytes), "zabcdefXYza!");
}

TEST(SolidBlock, RawAndCodedChunksFollowEachOther)
{
    // Each coded chunk starts its models and repeat distances afresh: the
    // second one's first literal is plain and its repeat 0 is distance 1.
    Writer w;
    w.RawChunk(BytesOf("0123456789"));
    w.StartChunk();
    w.Match(10, 10);
    w.Literal('.');
    w.EndChunk();
    w.StartChunk();
    w.Literal('+');
    w.Literal('-');
    w.Repeat(0, 2);  // distance 1, not the 10 of the chunk before
    w.Repeat(3, 2);  // distance 4
    w.EndChunk();
    w.RawChunk(BytesOf("end"));
    Expanded e = ExpectAgreement(w.Finish());
    ASSERT_TRUE(e.ok) << BlockFailureText(e.failure);
    EXPECT_EQ(Text(e.bytes), "01234567890123456789.+---+-end");
}

TEST(SolidBlock, RefusesDamage)
{
    struct Case {
        const char* what;
        Bytes block;
        std::vector<Bytes> earlier;
        BlockFailure reason;
    };
    auto literals = [](Writer& w) {
        for (char c : std::string("tEvo setup"))
            w.Literal((uint8_t)c);
    };
    const Bytes good = OneChunk(literals);
    const size_t chunk = SOLID_HEADER_BYTES, payload = chunk + SOLID_CHUNK_HEAD_BYTES;
    ASSERT_GT(good.size(), payload + 8 + 2) << "the literals take words";
    auto with = [&](const std::function<void(Bytes&)>& change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // The payload grown or shrunk by `delta` bytes, its stored count to match.
    auto resized = [&](int delta) {
        return with([&](Bytes& b) {
            b.resize(b.size() + delta, 0);
            uint32_t stored = (uint32_t)(b.size() - payload);
            for (int i = 0; i < 4; ++i)
                b[chunk + 5 + i] = uint8_t(stored >> (8 * i));
        });
    };
    auto head = [&](size_t at, uint32_t value) {
        return with([&](Bytes& b) {
            for (int i = 0; i < 4; ++i)
                b[at + i] = uint8_t(value >> (8 * i));
        });
    };
    auto ending = [](uint64_t a, uint64_t b) {
        Writer w;
        w.endState[0] = a;
        w.endState[1] = b;
        w.StartChunk();
        w.Literal('a');
        w.Literal('b');
        w.EndChunk();
        return w.Finish();
    };
    auto twoChunks = [](const std::function<void(Writer&)>& first) {
        Writer w;
        w.StartChunk();
        first(w);
        w.EndChunk(2);
        w.RawChunk(BytesOf("tail"));
        return w.Finish(6);
    };
    Writer tooMuch;
    tooMuch.RawChunk(Bytes(SOLID_CHUNK_LIMIT + 1, 'x'));
    Writer nothing;
    nothing.PutChunk(SOLID_CHUNK_RAW, 0, {});
    Writer rawDisagrees;
    rawDisagrees.PutChunk(SOLID_CHUNK_RAW, 3, BytesOf("four"));
    Writer shortPayload;
    shortPayload.PutChunk(SOLID_CHUNK_CODED, 1, Bytes(7, 0));
    const Case cases[] = {
        {"version 1", with([](Bytes& b) { b[SOLID_ZERO_BYTES + 4] = 1; }), {}, BLOCK_UNKNOWN_VERSION},
        {"version 5", with([](Bytes& b) { b[SOLID_ZERO_BYTES + 4] = 5; }), {}, BLOCK_UNKNOWN_VERSION},
        {"head cut within the size", Bytes(good.begin(), good.begin() + SOLID_HEADER_BYTES - 1), {},
         BLOCK_CUT_OFF},
        {"size larger than the chunks", head(SOLID_ZERO_BYTES + 5, 11), {}, BLOCK_SIZES_DISAGREE},
        {"size smaller than the chunks", head(SOLID_ZERO_BYTES + 5, 9), {}, BLOCK_SIZES_DISAGREE},
        {"no chunks for a size", Writer().Finish(1), {}, BLOCK_SIZES_DISAGREE},
        {"chunk says more than its tokens",
         with([](Bytes& b) { b[SOLID_ZERO_BYTES + 5] = 11, b[SOLID_HEADER_BYTES + 1] = 11; }), {},
         BLOCK_STREAM_UNFINISHED},
        {"chunk says fewer than its tokens",
         with([](Bytes& b) { b[SOLID_ZERO_BYTES + 5] = 9, b[SOLID_HEADER_BYTES + 1] = 9; }), {},
         BLOCK_STREAM_UNFINISHED},
        {"stored bytes cut off", Bytes(good.begin(), good.end() - 1), {}, BLOCK_CUT_OFF},
        {"chunk head cut off", Bytes(good.begin(), good.begin() + chunk + 8), {}, BLOCK_CUT_OFF},
        {"bytes after the last chunk", with([](Bytes& b) { b.push_back(0); }), {}, BLOCK_CUT_OFF},
        {"unknown chunk kind 2", with([&](Bytes& b) { b[chunk] = 2; }), {}, BLOCK_UNKNOWN_CHUNK_KIND},
        {"chunk producing nothing", nothing.Finish(0), {}, BLOCK_SIZES_DISAGREE},
        {"chunk producing more than 1 MiB", tooMuch.Finish(), {}, BLOCK_SIZES_DISAGREE},
        {"raw chunk storing another number of bytes", rawDisagrees.Finish(3), {},
         BLOCK_SIZES_DISAGREE},
        {"coded payload shorter than the two states", shortPayload.Finish(), {},
         BLOCK_SIZES_DISAGREE},
        {"a word left over", resized(2), {}, BLOCK_STREAM_UNFINISHED},
        {"an odd byte left over", resized(1), {}, BLOCK_STREAM_UNFINISHED},
        {"a word read past the payload", resized(-2), {}, BLOCK_WORDS_RUN_OUT},
        {"state A not 2^16 at the end", ending(0x10001, 0x10000), {}, BLOCK_STREAM_UNFINISHED},
        {"state B not 2^16 at the end", ending(0x10000, 0x12345678), {}, BLOCK_STREAM_UNFINISHED},
        {"kind 30", OneChunk([](Writer& w) { w.Literal('a'), w.Kind(30); }, {}, 2), {},
         BLOCK_UNKNOWN_TOKEN},
        {"kind 31", OneChunk([](Writer& w) { w.Kind(31); }, {}, 1), {}, BLOCK_UNKNOWN_TOKEN},
        {"match before the first byte", OneChunk([](Writer& w) { w.Literal('a'), w.Match(2, 2); }),
         {}, BLOCK_DISTANCE_BEFORE_START},
        {"match before the history", OneChunk([](Writer& w) { w.Match(2, 5); }, {BytesOf("abcd")}),
         {BytesOf("abcd")}, BLOCK_DISTANCE_BEFORE_START},
        {"the farthest distance, 2^32", OneChunk([](Writer& w) { w.Match(2, 1ull << 32); },
                                                 {BytesOf("abcd")}),
         {BytesOf("abcd")}, BLOCK_DISTANCE_BEFORE_START},
        {"repeat before the first byte", OneChunk([](Writer& w) { w.Literal('a'), w.Repeat(3, 2); }),
         {}, BLOCK_DISTANCE_BEFORE_START},
        {"repeat 0 with nothing before it", OneChunk([](Writer& w) { w.Repeat(0, 2); }), {},
         BLOCK_DISTANCE_BEFORE_START},
        {"long repeat 0 with nothing before it", OneChunk([](Writer& w) { w.Repeat(0, 12); }), {},
         BLOCK_DISTANCE_BEFORE_START},
        {"one-byte token with nothing before it", OneChunk([](Writer& w) { w.ShortRepeat(); }), {},
         BLOCK_DISTANCE_BEFORE_START},
        {"match past its chunk", OneChunk([](Writer& w) { w.Literal('a'), w.Match(3, 1); }, {}, 3),
         {},
         BLOCK_MATCH_PAST_CHUNK},
        {"match past its chunk into the next",
         twoChunks([](Writer& w) { w.Literal('a'), w.Repeat(0, 3); }), {}, BLOCK_MATCH_PAST_CHUNK},
        {"tokens beyond the chunk's end",
         twoChunks([](Writer& w) { w.Literal('a'), w.ShortRepeat(), w.ShortRepeat(); }), {},
         BLOCK_STREAM_UNFINISHED},
        {"tag changed", with([](Bytes& b) { b[SOLID_ZERO_BYTES + 3] = '3'; }), {},
         BLOCK_NOT_SOLID},
    };
    refusal::ExpectRefusals(cases, [](const Case& c) {
        Bytes slow;
        EXPECT_FALSE(solid_reference::Expand(c.block, Concatenated(c.earlier), slow));
        Expanded e = ExpectAgreement(c.block, c.earlier);
        EXPECT_FALSE(e.ok);
        return e.failure;
    });
    // And the block they were made from is fine.
    Expanded e = ExpectAgreement(good);
    ASSERT_TRUE(e.ok) << BlockFailureText(e.failure);
    EXPECT_EQ(Text(e.bytes), "tEvo setup");
}

// `block` (version 2) with a code-filter head: version 3, the filter, the
// count (that of `ranges` unless given) and the ranges.
Bytes WithCodeRanges(const Bytes& block, const std::vector<CodeRange>& ranges,
                     uint8_t filter = CODE_FILTER_X86, int count = -1)
{
    Bytes out(block.begin(), block.begin() + SOLID_HEADER_BYTES);
    out[SOLID_ZERO_BYTES + 4] = SOLID_VERSION_FILTERED;
    out.push_back(filter);
    out.push_back(uint8_t(count < 0 ? ranges.size() : count));
    for (const CodeRange& r : ranges) {
        solid_reference::Put32(out, r.start);
        solid_reference::Put32(out, r.length);
    }
    out.insert(out.end(), block.begin() + SOLID_HEADER_BYTES, block.end());
    return out;
}

// A block with code ranges gives the node its bytes unfiltered, while a
// later block copies the filtered ones; a damaged filter head is refused
// with its own reason.
TEST(SolidBlock, CodeRangesUnfilterTheNodeButNotTheHistory)
{
    // Two calls to one target, at 0 and 10: filtered, both read E8 10 00 00 00.
    const Bytes filtered = {0xE8, 0x10, 0x00, 0x00, 0x00, 'p', 'a', 'd', '.', '.',
                            0xE8, 0x10, 0x00, 0x00, 0x00, 'e', 'n', 'd'};
    const Bytes node = {0xE8, 0x0B, 0x00, 0x00, 0x00, 'p', 'a', 'd', '.', '.',
                        0xE8, 0x01, 0x00, 0x00, 0x00, 'e', 'n', 'd'};
    Writer w;
    w.RawChunk(filtered);
    const Bytes plain = w.Finish();
    const Bytes good = WithCodeRanges(plain, {{0, 5}, {10, 5}});

    SolidHistory history;
    uint32_t size = 0;
    BlockFailure failure = BLOCK_EXPANDS;
    uint8_t* out = UnpackSolidBlock(good.data(), (uint32_t)good.size(), nullptr, 0, history, &size,
                                    &failure);
    ASSERT_NE(out, nullptr) << BlockFailureText(failure);
    EXPECT_EQ(Bytes(out, out + size), node);
    Bytes slow, copied;
    ASSERT_TRUE(solid_reference::Expand(good, {}, slow, &copied));
    EXPECT_EQ(slow, node);
    EXPECT_EQ(copied, filtered);
    // The next block repeats the whole of it: the filtered bytes come back.
    const Bytes again = OneChunk([](Writer& n) { n.Match(18, 18); }, {filtered});
    uint8_t* next = UnpackSolidBlock(again.data(), (uint32_t)again.size(), nullptr, 0, history,
                                     &size, &failure);
    ASSERT_NE(next, nullptr) << BlockFailureText(failure);
    EXPECT_EQ(Bytes(next, next + size), filtered);
    free(out);
    free(next);

    struct Case {
        const char* what;
        Bytes block;
        BlockFailure reason;
    };
    std::vector<CodeRange> many(SOLID_MAX_CODE_RANGES + 1, CodeRange{0, 0});
    for (uint32_t i = 0; i < many.size(); ++i)
        many[i].start = i / 8;
    const Case cases[] = {
        {"a filter the format does not have", WithCodeRanges(plain, {{0, 5}}, 3), BLOCK_UNKNOWN_FILTER},
        {"no ranges", WithCodeRanges(plain, {}), BLOCK_BAD_CODE_RANGES},
        {"more ranges than a program has sections", WithCodeRanges(plain, many), BLOCK_BAD_CODE_RANGES},
        {"a range past the expansion", WithCodeRanges(plain, {{10, 9}}), BLOCK_BAD_CODE_RANGES},
        {"a range starting past it", WithCodeRanges(plain, {{19, 0}}), BLOCK_BAD_CODE_RANGES},
        {"a range of 2^32 - 1 bytes", WithCodeRanges(plain, {{1, 0xFFFFFFFFu}}), BLOCK_BAD_CODE_RANGES},
        {"ranges overlapping", WithCodeRanges(plain, {{0, 6}, {5, 5}}), BLOCK_BAD_CODE_RANGES},
        {"ranges out of order", WithCodeRanges(plain, {{10, 5}, {0, 5}}), BLOCK_BAD_CODE_RANGES},
        {"the head cut inside its ranges",
         Bytes(good.begin(), good.begin() + SOLID_HEADER_BYTES + SOLID_FILTER_HEAD_BYTES + 12),
         BLOCK_CUT_OFF},
        {"the head cut before its count", Bytes(good.begin(), good.begin() + SOLID_HEADER_BYTES + 1),
         BLOCK_CUT_OFF},
    };
    refusal::ExpectRefusals(cases, [](const Case& c) {
        Expanded e = ExpectAgreement(c.block);
        EXPECT_FALSE(e.ok);
        return e.failure;
    });
}

// `block` (version 2) with a window head: version 4, the window's bits, and
// the filter (none unless given) with its count and ranges.
Bytes Windowed(const Bytes& block, uint8_t bits, uint8_t filter = SOLID_NO_FILTER,
               const std::vector<CodeRange>& ranges = {})
{
    Bytes filtered = filter == SOLID_NO_FILTER ? block : WithCodeRanges(block, ranges, filter);
    Bytes out(filtered.begin(), filtered.begin() + SOLID_HEADER_BYTES);
    out[SOLID_ZERO_BYTES + 4] = SOLID_VERSION_WINDOWED;
    out.push_back(bits);
    if (filter == SOLID_NO_FILTER)
        out.push_back(SOLID_NO_FILTER);
    out.insert(out.end(), filtered.begin() + SOLID_HEADER_BYTES, filtered.end());
    return out;
}

Bytes RawWindowedBlock(const Bytes& earlier, uint8_t bits)
{
    Writer w;
    for (size_t at = 0; at < earlier.size(); at += SOLID_CHUNK_LIMIT)
        w.RawChunk(Bytes(earlier.begin() + at,
                         earlier.begin() + std::min(earlier.size(), at + SOLID_CHUNK_LIMIT)));
    return Windowed(w.Finish(), bits);
}

// A stream refuses what it cannot hold (a block without a window, or with a
// larger one than it was opened for), stops when its sink does, and after a
// restart has no history.
TEST(SolidStream, RefusesWhatItCannotHoldAndStopsWithItsSink)
{
    Writer w;
    w.RawChunk(BytesOf("some bytes to copy from later"));
    const Bytes plain = w.Finish();
    const Bytes copying = Windowed(OneChunk([](Writer& t) { t.Match(4, 29); }, {BytesOf("some bytes to copy from later")}),
                                   SOLID_MIN_WINDOW_BITS);
    SolidStream stream;
    ASSERT_TRUE(stream.Open(SOLID_MIN_WINDOW_BITS));
    BlockFailure failure = BLOCK_EXPANDS;
    Bytes out;
    EXPECT_FALSE(stream.Expand(plain.data(), (uint32_t)plain.size(), nullptr, 0, AppendTo, &out, &failure));
    EXPECT_EQ(failure, BLOCK_BAD_WINDOW) << "a version-2 block has no window";
    const Bytes wider = Windowed(plain, SOLID_MIN_WINDOW_BITS + 1);
    EXPECT_FALSE(stream.Expand(wider.data(), (uint32_t)wider.size(), nullptr, 0, AppendTo, &out, &failure));
    EXPECT_EQ(failure, BLOCK_BAD_WINDOW);

    const Bytes first = Windowed(plain, SOLID_MIN_WINDOW_BITS);
    auto refuse = [](void*, const uint8_t*, uint32_t) { return false; };
    EXPECT_FALSE(stream.Expand(first.data(), (uint32_t)first.size(), nullptr, 0, refuse, nullptr, &failure));
    EXPECT_EQ(failure, BLOCK_EXPANDS) << "the sink stopped it, not damage";

    stream.Restart();
    ASSERT_TRUE(stream.Expand(first.data(), (uint32_t)first.size(), nullptr, 0, nullptr, nullptr, &failure));
    ASSERT_TRUE(stream.Expand(copying.data(), (uint32_t)copying.size(), nullptr, 0, AppendTo, &out, &failure))
        << BlockFailureText(failure);
    EXPECT_EQ(Text(out), "some");
    stream.Restart();
    EXPECT_FALSE(stream.Expand(copying.data(), (uint32_t)copying.size(), nullptr, 0, AppendTo, &out, &failure));
    EXPECT_EQ(failure, BLOCK_DISTANCE_BEFORE_START);
}

// A windowed block reaches back as far as its window and no further; its
// filter works as in version 3, and a damaged window head is refused with
// its own reason.
TEST(SolidBlock, WindowBoundsTheDistance)
{
    const uint32_t window = 1u << SOLID_MIN_WINDOW_BITS;
    Bytes earlier(window + 1, 'x');
    earlier[0] = 'a';
    earlier[1] = 'b';
    auto reaching = [&](uint64_t distance) {
        return OneChunk([&](Writer& w) { w.Match(2, distance); }, {earlier});
    };
    Expanded e = ExpectAgreement(Windowed(reaching(window), SOLID_MIN_WINDOW_BITS), {earlier});
    ASSERT_TRUE(e.ok) << BlockFailureText(e.failure);
    EXPECT_EQ(Text(e.bytes), "bx");
    e = ExpectAgreement(Windowed(reaching(window + 1), SOLID_MIN_WINDOW_BITS + 1), {earlier});
    ASSERT_TRUE(e.ok) << BlockFailureText(e.failure);
    EXPECT_EQ(Text(e.bytes), "ab");

    // A call to 0x10 from the end of a 17-byte node: relative, 0x10 - 5.
    const Bytes filtered = {0xE8, 0x10, 0x00, 0x00, 0x00, 'a', 'n', 'd', ' ',
                            's', 'o', 'm', 'e', ' ', 'e', 'n', 'd'};
    Writer w;
    w.RawChunk(filtered);
    const Bytes plain = w.Finish();
    e = ExpectAgreement(Windowed(plain, 20, CODE_FILTER_X86, {{0, 5}}));
    ASSERT_TRUE(e.ok) << BlockFailureText(e.failure);
    Bytes node = filtered;
    node[1] = 0x0B;
    EXPECT_EQ(e.bytes, node);

    struct Case {
        const char* what;
        Bytes block;
        BlockFailure reason;
    };
    const Bytes good = Windowed(plain, SOLID_MIN_WINDOW_BITS);
    const Case cases[] = {
        {"a match one byte beyond the window", Windowed(reaching(window + 1), SOLID_MIN_WINDOW_BITS),
         BLOCK_DISTANCE_BEYOND_WINDOW},
        {"a window below the smallest", Windowed(plain, SOLID_MIN_WINDOW_BITS - 1), BLOCK_BAD_WINDOW},
        {"a window above the largest", Windowed(plain, SOLID_MAX_WINDOW_BITS + 1), BLOCK_BAD_WINDOW},
        {"a window of 2^255", Windowed(plain, 255), BLOCK_BAD_WINDOW},
        {"a filter the format does not have", Windowed(plain, 20, 3, {{0, 5}}), BLOCK_UNKNOWN_FILTER},
        {"a filter with no ranges", Windowed(plain, 20, CODE_FILTER_X64, {}), BLOCK_BAD_CODE_RANGES},
        {"the head cut before its filter", Bytes(good.begin(), good.begin() + SOLID_HEADER_BYTES + 1),
         BLOCK_CUT_OFF},
        {"the head cut before its window", Bytes(good.begin(), good.begin() + SOLID_HEADER_BYTES),
         BLOCK_CUT_OFF},
    };
    refusal::ExpectRefusals(cases, [&](const Case& c) {
        Expanded bad = ExpectAgreement(c.block, {earlier});
        EXPECT_FALSE(bad.ok);
        return bad.failure;
    });
}

TEST(SolidBlock, TreeLoadCopiesFromEarlierSecondFormatNodesOnly)
{
    // A plain node between two solid ones is no part of the history: the
    // second solid block's match reaches back into the first one.
    Writer first;
    first.RawChunk(BytesOf("0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ"));
    Writer second;
    second.StartChunk();
    second.Match(40, 40);
    second.EndChunk(40);
    using testpkg::Leaf;
    testpkg::Node root = testpkg::Parent(
        0, {Leaf(100, first.Finish(), NODE_FLAG_COMPRESSED),
            Leaf(7, BytesOf("a plain node, not in the history"), 0),
            Leaf(100, second.Finish(), NODE_FLAG_COMPRESSED)});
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

// Random token streams, valid ones and the same with one byte changed, and
// random payloads behind a valid head: the two decoders always agree.
TEST(SolidBlock, RandomStreamsAgreeWithTheReference)
{
    std::mt19937 random(11);
    const std::vector<Bytes> earlier = {BytesOf("some earlier node's bytes"), BytesOf("and more")};
    const uint64_t historySize = Concatenated(earlier).size();
    int expanded = 0, damagedExpanded = 0;
    for (int round = 0; round < 1500; ++round) {
        Writer w(Concatenated(earlier));
        uint32_t chunks = 1 + random() % 3;
        for (uint32_t k = 0; k < chunks; ++k) {
            if (random() % 4 == 0) {
                Bytes raw(1 + random() % 20);
                for (uint8_t& b : raw)
                    b = (uint8_t)(random() % 4 + 'a');
                w.RawChunk(raw);
                continue;
            }
            w.StartChunk();
            uint32_t tokens = 1 + random() % 40;
            for (uint32_t t = 0; t < tokens; ++t) {
                uint64_t available = w.all.size();  // every distance up to here is valid
                uint32_t pick = random() % 8;
                if (pick < 3 || available == 0) {
                    w.Literal((uint8_t)(random() % (pick == 0 ? 256 : 6) + 'a'));
                } else if (pick == 3) {
                    if (w.repeats[0] <= available)
                        w.ShortRepeat();
                } else if (pick < 6) {
                    uint32_t r = random() % 4;
                    if (w.repeats[r] <= available)
                        w.Repeat(r, 2 + random() % (random() % 4 ? 12 : 300));
                } else {
                    w.Match(2 + random() % (random() % 4 ? 8 : 200), 1 + random() % available);
                }
            }
            w.EndChunk();
        }
        Bytes block = w.Finish();
        std::vector<Bytes> history = earlier;
        Expanded e = ExpectAgreement(block, history);
        ASSERT_TRUE(e.ok) << "round " << round << ": " << BlockFailureText(e.failure);
        ASSERT_EQ(e.bytes, Bytes(w.all.begin() + historySize, w.all.end())) << "round " << round;
        ++expanded;

        Bytes damaged = block;
        damaged[SOLID_HEADER_BYTES + random() % (damaged.size() - SOLID_HEADER_BYTES)] ^=
            uint8_t(1u << (random() % 8));
        damagedExpanded += ExpectAgreement(damaged, earlier).ok;

        Bytes noise = Writer().Finish(1 + random() % 64);
        Bytes payload(8 + 2 * (random() % 20));
        for (uint8_t& b : payload)
            b = (uint8_t)random();
        noise.push_back(SOLID_CHUNK_CODED);
        solid_reference::Put32(noise, solid_reference::Le32(noise, SOLID_ZERO_BYTES + 5));
        solid_reference::Put32(noise, (uint32_t)payload.size());
        noise.insert(noise.end(), payload.begin(), payload.end());
        ExpectAgreement(noise, earlier);
    }
    EXPECT_EQ(expanded, 1500);
    EXPECT_LT(damagedExpanded, 1500);  // damage to a coded stream is mostly caught
}

}  // namespace
