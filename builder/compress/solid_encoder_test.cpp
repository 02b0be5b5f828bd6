// The second block format end to end: the encoder's blocks expand, through
// the installer's decoder and through the plain reference, to the nodes they
// came from; the same for any number of threads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/util/command_test_util.h"
#include "builder/compress/solid_encoder.h"
#include "tests/util/pe_image_test_util.h"
#include "tests/util/sample_bytes_test_util.h"
#include "tests/util/solid_reference_test_util.h"
#include "package/solid_stream.h"
#include "package/solid_chunks.h"
#include "package/unpack_solid.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> Encode(const std::vector<Bytes>& nodes, const SolidEffort& effort, unsigned jobs)
{
    std::vector<const Bytes*> pointers;
    for (const Bytes& n : nodes)
        pointers.push_back(&n);
    return EncodeSolidBlocks(pointers, effort, jobs);
}

bool AppendTo(void* context, const uint8_t* bytes, uint32_t n)
{
    Bytes& out = *(Bytes*)context;
    out.insert(out.end(), bytes, bytes + n);
    return true;
}

// Expands the blocks in order through a stream opened for their window, as
// the installer's install step does.
void ExpectStreamed(const std::vector<Bytes>& nodes, const std::vector<Bytes>& blocks)
{
    uint8_t bits = SOLID_MIN_WINDOW_BITS;
    for (const Bytes& b : blocks)
        bits = std::max(bits, b[SOLID_HEADER_BYTES]);
    SolidStream stream;
    ASSERT_TRUE(stream.Open(bits));
    for (size_t i = 0; i < blocks.size(); ++i) {
        Bytes out;
        BlockFailure failure = BLOCK_EXPANDS;
        ASSERT_TRUE(stream.Expand(blocks[i].data(), (uint32_t)blocks[i].size(), nullptr, 0,
                                  AppendTo, &out, &failure))
            << "node " << i << ": " << BlockFailureText(failure);
        EXPECT_EQ(out, nodes[i]) << "node " << i;
    }
}

// Expands the blocks in order, each after the ones before, with all three decoders.
void ExpectRoundTrip(const std::vector<Bytes>& nodes, const std::vector<Bytes>& blocks)
{
    ASSERT_EQ(nodes.size(), blocks.size());
    SolidHistory history;
    std::vector<uint8_t*> expanded;
    Bytes before;
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_TRUE(IsSolidBlock(blocks[i].data(), (uint32_t)blocks[i].size()));
        uint32_t size = 0;
        BlockFailure failure = BLOCK_EXPANDS;
        uint8_t* out = UnpackSolidBlock(blocks[i].data(), (uint32_t)blocks[i].size(), nullptr, 0,
                                        history, &size, &failure);
        ASSERT_NE(out, nullptr) << "node " << i << ": " << BlockFailureText(failure);
        expanded.push_back(out);
        EXPECT_EQ(Bytes(out, out + size), nodes[i]) << "node " << i;
        Bytes slow, copied;
        ASSERT_TRUE(solid_reference::Expand(blocks[i], before, slow, &copied)) << "node " << i;
        EXPECT_EQ(slow, nodes[i]) << "node " << i;
        before.insert(before.end(), copied.begin(), copied.end());
    }
    for (uint8_t* out : expanded)
        free(out);
    ExpectStreamed(nodes, blocks);
}

Bytes Repeated(const Bytes& piece, size_t times)
{
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

TEST(SolidBlocks, EdgeCasesRoundTrip)
{
    const Bytes random = PseudoRandomBytes(100000, 3);
    const Bytes words = WordSoup(300000, 4);
    Bytes pastChunk = WordSoup(SOLID_CHUNK_LIMIT + 5000, 9);  // two chunks, matches across
    struct Case {
        const char* what;
        std::vector<Bytes> nodes;
    };
    const Case cases[] = {
        {"empty node", {{}}},
        {"one byte", {{0x41}}},
        {"one byte after others", {words, {0x41}, {0x41}}},
        {"incompressible (a raw chunk)", {random}},
        {"a node that only repeats an earlier one", {words, random, words}},
        {"the window's edge: a copy of the very first node, last",
         {random, WordSoup(5000, 5), random}},
        {"one long run", {Bytes(3 * SOLID_CHUNK_LIMIT + 17, 0)}},
        {"longest matches", {Repeated(PseudoRandomBytes(SOLID_MAX_MATCH + 3, 8), 4)}},
        {"past a chunk", {pastChunk, pastChunk}},
        {"short period", {Repeated(BytesOf("ab"), 5000), Repeated(BytesOf("abc"), 7000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (SolidEffort effort : {SolidEffortFast(), SolidEffortBest()})
            ExpectRoundTrip(c.nodes, Encode(c.nodes, effort, 2));
    }
}

// The nodes through the encoder as pack feeds it, node after node, taking
// each block once it is done; `codes` (when not empty) one per node.
std::vector<Bytes> EncodeStreaming(const std::vector<Bytes>& nodes,
                                   const std::vector<ProgramCode>& codes, unsigned jobs,
                                   uint64_t expected, uint32_t largestBits)
{
    SolidEncoder encoder(SolidEffortFast(), jobs, expected, largestBits);
    std::vector<Bytes> blocks;
    for (size_t i = 0; i < nodes.size(); ++i) {
        encoder.Add(nodes[i].data(), nodes[i].size(), codes.empty() ? ProgramCode() : codes[i]);
        encoder.CodeWholeSegments();
        for (Bytes b; encoder.Take(b);)
            blocks.push_back(b);
    }
    encoder.Finish();
    for (Bytes b; encoder.Take(b);)
        blocks.push_back(b);
    return blocks;
}

// Coded a segment at a time, the blocks never reach back further than their
// window: a copy of a node the window has let go of costs its full size,
// one still inside it almost nothing; both expand, and the same for any
// number of threads.
TEST(SolidBlocks, TheWindowBoundsHowFarBackBlocksCopy)
{
    const Bytes first = WordSoup(70000, 21), second = PseudoRandomBytes(70000, 22);
    const std::vector<Bytes> nodes = {first, second, first, second};
    auto encode = [&](uint32_t largestBits, unsigned jobs) {
        return EncodeStreaming(nodes, {}, jobs, 280000, largestBits);
    };
    const std::vector<Bytes> narrow = encode(SOLID_MIN_WINDOW_BITS, 2);
    ExpectRoundTrip(nodes, narrow);
    EXPECT_EQ(narrow, encode(SOLID_MIN_WINDOW_BITS, 1));
    EXPECT_EQ(narrow[2][SOLID_HEADER_BYTES], SOLID_MIN_WINDOW_BITS);
    EXPECT_GT(narrow[3].size(), second.size());
    const std::vector<Bytes> wide = encode(19, 2);
    ExpectRoundTrip(nodes, wide);
    EXPECT_LT(wide[2].size(), 1000u);
    EXPECT_LT(wide[3].size(), 1000u);
}

// Machine code as compilers lay it out: calls to a few hundred functions
// from everywhere, between other instructions.
Bytes CallHeavyCode(size_t size, uint32_t seed)
{
    Bytes code = WordSoup(size, seed);
    uint32_t x = seed;
    for (size_t i = 0; i + 5 <= size; i += 7 + (x >> 28)) {
        x = x * 1103515245u + 12345u;
        const int32_t target = int32_t((x >> 12) % 300) * 97;
        const uint32_t operand = uint32_t(target - int32_t(i + 5));
        code[i] = 0xE8;
        for (int b = 0; b < 4; ++b)
            code[i + 1 + b] = uint8_t(operand >> (8 * b));
    }
    return code;
}

// A program whose code section holds CallHeavyCode, and where that lies.
struct Program {
    Bytes image;
    ProgramCode code;

    Program(bool is64, uint32_t seed)
    {
        pe_test::TestImageOptions options;
        options.is64 = is64;
        const Bytes text = CallHeavyCode(120000, seed);
        image = pe_test::MakeTestImage(
            {pe_test::TestSection{".text", text, 0x60000020},
             pe_test::TestSection{".rdata", WordSoup(20000, seed), 0x40000040}},
            options);
        const size_t start =
            std::search(image.begin(), image.end(), text.begin(), text.end()) - image.begin();
        code.filter = is64 ? CODE_FILTER_X64 : CODE_FILTER_X86;
        code.ranges.push_back(CodeRange{uint32_t(start), uint32_t(text.size())});
    }
};

// Programs' code goes through the filter (named in the block's head), other
// nodes not; both expand back, later nodes copying from the filtered code, and
// the filter pays for itself on code.
TEST(SolidBlocks, ProgramsGoThroughTheCodeFilter)
{
    const Program x86(false, 1), x64(true, 1), another(true, 3);
    const std::vector<Bytes> nodes = {x86.image, WordSoup(30000, 2), x64.image, another.image};
    const std::vector<ProgramCode> codes = {x86.code, ProgramCode(), x64.code, another.code};
    std::vector<const Bytes*> pointers;
    for (const Bytes& n : nodes)
        pointers.push_back(&n);
    std::vector<Bytes> blocks = EncodeSolidBlocks(pointers, SolidEffortBest(), 2, &codes);
    const uint8_t filters[] = {CODE_FILTER_X86, SOLID_NO_FILTER, CODE_FILTER_X64, CODE_FILTER_X64};
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(blocks[i][SOLID_ZERO_BYTES + 4], SOLID_VERSION_WINDOWED) << "node " << i;
        EXPECT_EQ(blocks[i][SOLID_HEADER_BYTES + 1], filters[i]) << "node " << i;
    }
    ExpectRoundTrip(nodes, blocks);

    std::vector<Bytes> unfiltered = EncodeSolidBlocks(pointers, SolidEffortBest(), 2);
    ExpectRoundTrip(nodes, unfiltered);
    EXPECT_LT(blocks[3].size(), unfiltered[3].size() * 9 / 10);
}

// A package many times its window streams through it: the stream's ring
// wraps in the middle of nodes and of programs whose filter is undone in
// pieces, and its memory is the window and a few chunks.
TEST(SolidBlocks, StreamMuchLargerThanTheWindow)
{
    const Program program(true, 5);
    std::vector<Bytes> nodes = {WordSoup(900000, 31), program.image, WordSoup(300000, 32),
                                program.image, PseudoRandomBytes(400000, 33), program.image,
                                WordSoup(3000000, 34)};
    std::vector<ProgramCode> codes = {ProgramCode(), program.code, ProgramCode(),
                                      program.code, ProgramCode(), program.code, ProgramCode()};
    const std::vector<Bytes> blocks = EncodeStreaming(nodes, codes, 2, 0, SOLID_MIN_WINDOW_BITS);
    ASSERT_EQ(blocks[1][SOLID_HEADER_BYTES], SOLID_MIN_WINDOW_BITS);
    ASSERT_EQ(blocks[1][SOLID_HEADER_BYTES + 1], CODE_FILTER_X64);
    ExpectStreamed(nodes, blocks);
    EXPECT_LT(SolidStreamMemory(SOLID_MIN_WINDOW_BITS), (1u << SOLID_MIN_WINDOW_BITS) + (5u << 20));
}

TEST(SolidBlocks, RepeatedNodeCostsAlmostNothing)
{
    const Bytes random = PseudoRandomBytes(200000, 12);
    std::vector<Bytes> blocks = Encode({random, random}, SolidEffortBest(), 1);
    EXPECT_GT(blocks[0].size(), random.size());  // kept raw
    EXPECT_LT(blocks[1].size(), 400u);
}

TEST(SolidBlocks, SameBlocksForAnyNumberOfThreads)
{
    std::vector<Bytes> nodes = {WordSoup(2 * SOLID_CHUNK_LIMIT + 300, 21),
                                PseudoRandomBytes(5000, 2), WordSoup(700000, 22)};
    std::vector<Bytes> one = Encode(nodes, SolidEffortBest(), 1);
    for (unsigned jobs : {2u, 3u, 8u})
        EXPECT_EQ(Encode(nodes, SolidEffortBest(), jobs), one) << jobs << " threads";
}

// pack --format 2 writes second-format nodes that list and extract read;
// --format 1 keeps the first format.
TEST(SolidBlocks, PackListAndExtractBothFormats)
{
    ScratchFolder src;
    WriteBytes(src / "script.txt", BytesOf("appname=Solid\r\n"));
    WriteBytes(src / "license.txt", WordSoup(3000, 1));
    WriteBytes(src / "files/a.txt", WordSoup(60000, 2));
    WriteBytes(src / "files/b.txt", WordSoup(60000, 2));  // the same again
    for (const char* format : {"1", "2"}) {
        SCOPED_TRACE(std::string("format ") + format);
        std::string package = src / (std::string("p") + format + ".pkg");
        ASSERT_EQ(RunTevoBuild({"pack", "--script", src / "script.txt", "--license",
                                src / "license.txt", "--files", src / "files", "--no-uninstaller",
                                "--seed", "5", "--format", format, "-o", package}),
                  0);
        std::string listing;
        ASSERT_EQ(RunTevoBuild({"list", package}, &listing), 0);
        EXPECT_NE(listing.find(std::string("compressed format ") + format), std::string::npos)
            << listing;
        std::string other = format[0] == '1' ? "compressed format 2" : "compressed format 1";
        EXPECT_EQ(listing.find(other), std::string::npos) << listing;
        std::string out = src / (std::string("x") + format);
        ASSERT_EQ(RunTevoBuild({"extract", package, out}), 0);
        EXPECT_EQ(ReadBytes(out + "/files/b.txt"), WordSoup(60000, 2));
        EXPECT_EQ(ReadBytes(out + "/license.txt"), WordSoup(3000, 1));
    }
    EXPECT_LT(ReadBytes(src / "p2.pkg").size(), ReadBytes(src / "p1.pkg").size() / 2);
    EXPECT_NE(RunTevoBuild({"pack", "--script", src / "script.txt", "--files", src / "files",
                            "--no-license", "--format", "3", "-o", src / "p3.pkg"}),
              0);
}

// The streamed form: only the files' contents are second-format blocks,
// the licence goes on its own; list checks the stored bytes, extract
// expands the files as it writes them, and a changed byte is a mismatch.
TEST(SolidBlocks, PackListAndExtractTheStreamedForm)
{
    ScratchFolder src;
    WriteBytes(src / "script.txt", BytesOf("appname=Streamed\r\n"));
    WriteBytes(src / "license.txt", WordSoup(3000, 1));
    WriteBytes(src / "files/a.txt", WordSoup(60000, 2));
    WriteBytes(src / "files/sub/b.txt", WordSoup(60000, 2));
    const std::string package = src / "s.pkg";
    ASSERT_EQ(RunTevoBuild({"pack", "--script", src / "script.txt", "--license",
                            src / "license.txt", "--files", src / "files", "--no-uninstaller",
                            "--seed", "5", "--stream", "-o", package}),
              0);
    std::string listing;
    ASSERT_EQ(RunTevoBuild({"list", package}, &listing), 0);
    EXPECT_NE(listing.find("checksum: CRC-32C of the stored bytes"), std::string::npos) << listing;
    EXPECT_NE(listing.find("NODE_LICENSE  stored"), std::string::npos) << listing;
    EXPECT_NE(listing.find("compressed format 1"), std::string::npos) << "the licence: " << listing;
    EXPECT_NE(listing.find("compressed format 2  \"sub\\b.txt\""), std::string::npos) << listing;
    const std::string out = src / "x";
    ASSERT_EQ(RunTevoBuild({"extract", package, out}), 0);
    EXPECT_EQ(ReadBytes(out + "/files/a.txt"), WordSoup(60000, 2));
    EXPECT_EQ(ReadBytes(out + "/files/sub/b.txt"), WordSoup(60000, 2));

    Bytes changed = ReadBytes(package);
    changed[changed.size() - 10] ^= 1;
    WriteBytes(src / "changed.pkg", changed);
    EXPECT_EQ(RunTevoBuild({"list", src / "changed.pkg"}, &listing), 1);
    EXPECT_NE(listing.find("MISMATCH (the stored bytes give"), std::string::npos) << listing;
    EXPECT_NE(RunTevoBuild({"pack", "--script", src / "script.txt", "--files", src / "files",
                            "--no-license", "--stream", "--format", "1", "-o", src / "f1.pkg"}),
              0);
}

}  // namespace
