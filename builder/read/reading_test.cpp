// list and extract over packages built by hand (every valid oddity the
// format allows), damaged packages and unsafe paths.
#include <gtest/gtest.h>

#include <memory>

#include "builder/compress/bit_writer.h"
#include "tests/util/command_test_util.h"
#include "builder/read/extract.h"
#include "builder/read/listing.h"
#include "tests/util/sample_bytes_test_util.h"
#include "tests/util/install_path_cases_test_util.h"
#include "package/keystream.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/tree_load.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One node, serialized exactly as given: data holds the stored bytes, so a compressed node needs
// its coded block here, and nothing checks that flags and data agree. reserved comes last with a
// default so that brace lists can leave it out.
struct HandNode {
    uint32_t key;
    uint32_t flags;
    Bytes data;
    std::vector<HandNode> children;
    uint32_t reserved = 0;
};

void PutU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Writes a node before its children: 16 bytes of head (data size, key, reserved word, flags), the
// data, the child count, then each child in turn. An empty node takes 20 bytes, which gives the
// offsets the tests expect: the root starts at 8, and the first child of a root without data at
// 28.
void Serialize(const HandNode& n, Bytes& out)
{
    PutU32(out, uint32_t(n.data.size()));
    PutU32(out, n.key);
    PutU32(out, n.reserved);
    PutU32(out, n.flags);
    out.insert(out.end(), n.data.begin(), n.data.end());
    PutU32(out, uint32_t(n.children.size()));
    for (const HandNode& c : n.children)
        Serialize(c, out);
}

// Magic and seed stay in the clear; the tree and the trailing bytes run through the keystream of
// that seed. Apply gets 8 as its last argument because the scrambled bytes start at offset 8 of
// the package.
Bytes Scrambled(const HandNode& root, uint32_t seed, const Bytes& trailing = {})
{
    Bytes out = BytesOf("tEvo");
    PutU32(out, seed);
    Serialize(root, out);
    out.insert(out.end(), trailing.begin(), trailing.end());
    auto table = std::make_unique<KeystreamTable>();
    table->Build(seed);
    table->Apply(out.data() + 8, uint32_t(out.size() - 8), 8);
    return out;
}

// Cuts after scrambling, so the bytes that remain read as they did in the whole package.
Bytes Truncated(Bytes b, size_t n)
{
    b.resize(n);
    return b;
}

Bytes Z(const std::string& s)
{  // text with its zero byte
    Bytes b = BytesOf(s);
    b.push_back(0);
    return b;
}

// The path goes into a plain child with the same key 100 as the file. Z ends it with a zero byte,
// so a path without one has to be built by hand.
HandNode File(uint32_t flags, Bytes data, const std::string& path)
{
    return {100, flags, std::move(data), {{100, 0, Z(path), {}}}};
}

// A coded block written field by field, as a foreign builder might.
Bytes CodedBlock(const std::vector<uint8_t>& alphabet,
                 const std::vector<std::pair<unsigned, unsigned>>& fields)
{
    BitWriter w;
    bool present[256] = {};
    for (uint8_t v : alphabet)
        present[v] = true;
    // The block opens with 256 one-bit flags, 32 bytes in all, saying which byte values occur.
    // Each field after them is a value and its width in bits.
    for (bool p : present)
        w.Put(p, 1);
    for (const auto& f : fields)
        w.Put(f.first, f.second);
    return w.Finish();
}

// The fixture: reserved words set, flags 0xFFFFFFFF, bits after the end item,
// alphabets of 0, 1, 4 and 256 values, empty data, a 32-byte plain node
// flagged compressed, an unknown key with children, a file without a path,
// a later duplicate path, and bytes after the tree.
Bytes FixturePackage()
{
    // A B C D four times; the last six bits after the end item are all set.
    Bytes abcd(32, 0);
    // Byte 8 of the flags covers values 64 to 71; 0x1E sets bits 1 to 4, which are 65 to 68, 'A'
    // to 'D'. The nine bytes added next make up the 41 stored bytes that ListShowsTheFixtureTree
    // expects.
    abcd[8] = 0x1E;
    for (uint8_t b : {0x09, 0x44, 0x03, 0x04, 0x00, 0x84, 0x00, 0x08, 0xFC})
        abcd.push_back(b);
    // A run of 5 literals, 1 bit each as the alphabet has a single value, then the end item, a run
    // of length 0. The 256 + 25 bits fill 36 bytes.
    Bytes fiveZ = CodedBlock(
        {'z'}, {{1, 1}, {5, 6}, {0, 5}, {1, 1}, {0, 6}, {0x3F, 6}});  // ones after the end
    Bytes emptyAlphabet = CodedBlock({}, {{1, 1}, {0, 6}});
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = uint8_t(i);
    // Three literals of 9 bits each, as all 256 values are present; they expand to 00 41 FF.
    Bytes threeOfAll =
        CodedBlock(all, {{1, 1}, {3, 6}, {0, 9}, {0x41, 9}, {0xFF, 9}, {1, 1}, {0, 6}});
    // The block has 256 + 7 bits, so resize cuts it to its first 32 bytes, the flags alone. At
    // that length a node marked compressed is read as plain data and must come out unchanged.
    Bytes looksCoded = emptyAlphabet;
    looksCoded.resize(32, 0xAA);

    // SaysWhereAndWhy quotes the count of 10 children, and the push_back after the list reaches
    // the first one.txt by its index 3, so a change to the list can upset either.
    HandNode root{0, 0, {}, {}, 0xDEADBEEF};
    root.children = {
        {NODE_SCRIPT, 2, BytesOf("appname=Fix\r\n"), {}, 7},
        {NODE_LICENSE, 0xFFFFFFFF, abcd, {}, 0xFFFFFFFF},
        {NODE_UNINSTALLER, 1, {}, {}},
        File(0xFFFFFFFF, fiveZ, "one.txt"),
        File(3, emptyAlphabet, "sub\\empty.bin"),
        File(1, threeOfAll, "sub/all.bin"),
        File(1, looksCoded, ".\\plain32.bin"),
        {77, 0, BytesOf("unknown"), {{5, 0, {}, {}}, {100, 0, Z("not-a-file"), {}}}},
        {100, 0, BytesOf("no path"), {}},
        File(0, BytesOf("second"), "one.txt"),
    };
    root.children[3].children.push_back(
        {100, 0, Z("ignored.txt"), {}});  // only the first path counts
    return Scrambled(root, 0xCAFEBABE, BytesOf("bytes after the tree"));
}

// ReadTree compares the whole folder, so a file written for key 77, for the node without a path or
// for ignored.txt would fail the test. files/one.txt holds "second" because the later node with
// that path replaces the earlier.
TEST(ReadPackage, ExtractReadsEveryValidOddity)
{
    ScratchFolder dir;
    WriteBytes(dir / "fixture.pkg", FixturePackage());
    std::string out;
    ASSERT_EQ(RunTevoBuild({"extract", dir / "fixture.pkg", dir / "x"}, &out), 0) << out;
    EXPECT_NE(out.find("has no path; skipped"), std::string::npos) << out;
    std::map<std::string, Bytes> expected = {
        {"script.txt", BytesOf("appname=Fix\r\n")},
        {"license.txt", BytesOf("ABCDABCDABCDABCD")},
        {"uninstaller.bin", {}},
        {"files/one.txt", BytesOf("second")},
        {"files/sub/empty.bin", {}},
        {"files/sub/all.bin", {0x00, 0x41, 0xFF}},
    };
    expected["files/plain32.bin"] = [] {  // 32 bytes stay as stored, coded-looking or not
        BitWriter w;
        for (int i = 0; i < 256; ++i)
            w.Put(0, 1);
        w.Put(1, 1);
        w.Put(0, 6);
        Bytes b = w.Finish();
        b.resize(32, 0xAA);
        return b;
    }();
    EXPECT_EQ(ReadTree(dir.path / "x"), expected);
}

// Looks for pieces of the output, with line ends where position matters. The row with 12 stored
// bytes is "ignored.txt" and its zero: a second key 100 child gets no path label, and neither does
// the key 100 below key 77.
TEST(ReadPackage, ListShowsTheFixtureTree)
{
    ScratchFolder dir;
    WriteBytes(dir / "fixture.pkg", FixturePackage());
    std::string out;
    ASSERT_EQ(RunTevoBuild({"list", dir / "fixture.pkg"}, &out), 0) << out;
    for (const char* line :
         {"key 0  stored 0  expanded 0  plain\n",
          "  key 3 NODE_LICENSE  stored 41  expanded 16  compressed format 1\n",
          "  key 100 NODE_FILE  stored 36  expanded 5  compressed format 1  \"one.txt\"\n",
          // Flagged, but too short to be a coded block: the bytes as stored.
          "  key 100 NODE_FILE  stored 32  expanded 32  compressed  \".\\plain32.bin\"\n",
          "  key 100 NODE_FILE  stored 7  expanded 7  plain  (no path)\n",
          "    key 100 path  stored 8  expanded 8  plain\n    key 100  stored 12",
          "  key 77  stored 7  expanded 7  plain\n    key 5  stored 0  expanded 0  plain\n"
          "    key 100  stored 11  expanded 11  plain\n",
          "bytes after the tree ignored"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

// Packages that cannot load: list and extract exit 1, extract writes nothing.
// A package that loads but holds an unsafe path still lists (exit 0).
void ExpectRejected(const Bytes& package, const std::string& why, bool loads = false)
{
    ScratchFolder dir;
    WriteBytes(dir / "bad.pkg", package);
    std::string out;
    EXPECT_EQ(RunTevoBuild({"list", dir / "bad.pkg"}, &out), loads ? 0 : 1) << why;
    EXPECT_EQ(RunTevoBuild({"extract", dir / "bad.pkg", dir / "x"}, &out), 1) << why;
    // The folder must not even exist: ExtractPackage plans every output before WriteOutputs
    // starts.
    EXPECT_FALSE(fs::exists(dir.path / "x")) << why;
}

TEST(ReadPackage, RejectsEveryTruncation)
{
    Bytes whole = FixturePackage();
    // Cuts within the trailing bytes leave the tree whole and would load, so the loop stops before
    // the tree's end.
    size_t treeEnd = whole.size() - std::string("bytes after the tree").size();
    for (size_t n = 0; n < treeEnd; ++n)
        ExpectRejected(Bytes(whole.begin(), whole.begin() + n), "cut at " + std::to_string(n));
}

TEST(ReadPackage, SaysWhereAndWhy)
{
    Bytes whole = FixturePackage();
    // The numbers follow from the layout. Cut at 60, the root ends at 28 and leaves 32 bytes, too
    // few for 10 children of at least 20 each. Cut at 54, the child's head ends at 44, so 10 of
    // its 40 data bytes remain. An empty message marks a package that must load.
    struct Case {
        Bytes package;
        const char* message;
    } cases[] = {
        {BytesOf("MZ nothing"), "no \"tEvo\" header"},
        {BytesOf("tEvo"), "no \"tEvo\" header"},
        {Bytes(whole.begin(), whole.begin() + 20), "node at offset 8: node head cut off"},
        {Bytes(whole.begin(), whole.begin() + 60),
         "node at offset 8: 10 children cannot fit in the 32 bytes left"},
        {Truncated(Scrambled({0, 0, {}, {{1, 0, Bytes(40, 'a'), {}}}}, 1), 54),
         "node at offset 28: data of 40 bytes runs past the end of the package (10 bytes left)"},
        {Scrambled({0, 0, {}, {{1, 1, Bytes(40, 0xFF), {}}}}, 1),
         "node at offset 28: compressed data of 40 bytes does not expand"},
        {Scrambled({0, 0, {}, {{1, 0, {}, std::vector<HandNode>(3, HandNode{5, 0, {}, {}})}}}, 1),
         ""},
    };
    // A child count the rest of the package cannot hold.
    Bytes huge = BytesOf("tEvo");
    PutU32(huge, 1);
    // Four zero words of head, then the child count. Nothing follows, so the count has to be
    // refused against 0 bytes left.
    for (uint32_t v : {0u, 0u, 0u, 0u, 1000000u})
        PutU32(huge, v);
    auto table = std::make_unique<KeystreamTable>();
    table->Build(1);
    table->Apply(huge.data() + 8, uint32_t(huge.size() - 8), 8);
    for (const Case& c : cases) {
        PackageListing listing;
        bool ok = ListPackage(c.package.data(), uint32_t(c.package.size()), listing);
        if (!*c.message) {
            EXPECT_TRUE(ok);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(std::string(listing.error).find(c.message), std::string::npos) << listing.error;
    }
    PackageListing listing;
    EXPECT_FALSE(ListPackage(huge.data(), uint32_t(huge.size()), listing));
    EXPECT_NE(std::string(listing.error).find("1000000 children cannot fit"), std::string::npos)
        << listing.error;
}

// The installer, list and extract share one reader, so they agree on the
// depth limit: the root is level 1, and NODE_MAX_DEPTH levels load.
TEST(ReadPackage, AllReadersRefuseATreeOneLevelTooDeep)
{
    for (uint32_t levels : {NODE_MAX_DEPTH, NODE_MAX_DEPTH + 1}) {
        HandNode chain{levels, 0, BytesOf("leaf"), {}};
        // Built from the leaf outwards: each turn wraps the chain in a parent, and key 1 ends as
        // the root. For 64 levels the loop adds 63 parents to the leaf.
        for (uint32_t level = levels - 1; level >= 1; --level)
            chain = HandNode{level, 0, {}, {chain}};
        Bytes package = Scrambled(chain, 3);
        bool fits = levels <= NODE_MAX_DEPTH;
        auto reader = std::make_unique<PackageReader>();
        reader->OpenMemory(package.data(), uint32_t(package.size()));
        PackageNode root;
        EXPECT_EQ(fits, LoadPackageTree(root, *reader, nullptr)) << levels;

        ScratchFolder dir;
        WriteBytes(dir / "deep.pkg", package);
        std::string out;
        EXPECT_EQ(RunTevoBuild({"list", dir / "deep.pkg"}, &out), fits ? 0 : 1) << out;
        if (!fits) {
            EXPECT_NE(out.find("tree deeper than 64 levels"), std::string::npos) << out;
        }
        EXPECT_EQ(RunTevoBuild({"extract", dir / "deep.pkg", dir / "x"}, &out), fits ? 0 : 1)
            << out;
        if (!fits) {
            EXPECT_NE(out.find("tree deeper than 64 levels"), std::string::npos) << out;
        }
    }
}

TEST(ReadPackage, SurvivesBitFlipsAndWritesAllOrNothing)
{
    ScratchFolder src;
    WriteBytes(src / "script.txt", BytesOf("appname=Flip\r\n"));
    WriteBytes(src / "files/a.txt", WordSoup(3000, 5));
    WriteBytes(src / "files/b/c.bin", PseudoRandomBytes(200, 6, 8));
    ASSERT_EQ(RunTevoBuild({"pack", "--no-license", "--script", src / "script.txt", "--files",
                            src / "files", "--seed", "99", "-o", src / "p.pkg"}),
              0);
    Bytes whole = ReadBytes(src / "p.pkg");
    std::vector<std::string> warnings;
    ScratchFolder out;
    std::string error;
    ASSERT_TRUE(ExtractPackage(whole, out / "whole", error, warnings)) << error;
    const auto expected = ReadTree(out / "whole");
    // Starts behind the magic and seed. One bit is flipped per byte, moving on from byte to byte:
    // byte 13 gets bit 5, mask 0x20.
    for (size_t i = 8; i < whole.size(); ++i) {
        Bytes damaged = whole;
        damaged[i] ^= uint8_t(1u << (i % 8));
        // One folder per flip, so files left by one round cannot be taken for those of another.
        std::string target = out / std::to_string(i);
        bool ok = ExtractPackage(damaged, target, error, warnings);
        // All or nothing: every file as packed, or no folder at all.
        if (ok) {
            EXPECT_EQ(ReadTree(target), expected) << "flip at " << i;
        } else {
            EXPECT_FALSE(fs::exists(target)) << "flip at " << i << ": " << error;
        }
        // `list` takes the package exactly when the installer would, and
        // `extract` writes it exactly then.
        PackageListing listing;
        // The return value is not needed: when a package does not load, verdict stays at the
        // PACKAGE_NOT_LOADED set by Clear.
        ListPackage(damaged.data(), uint32_t(damaged.size()), listing);
        EXPECT_EQ(ok, listing.verdict == PACKAGE_ACCEPTED)
            << "flip at " << i << ": " << PackageVerdictText(listing.verdict) << " / " << error;
    }
}

// These packages load, hence the true passed to ExpectRejected; PlanOutputs is what refuses the
// path. a\..\..\evil.txt goes down one folder and up two. ToExtractPath itself drops only empty
// and "." parts, so ".." and colons have to be caught by FileNodeInstallPath.
TEST(ReadPackage, RefusesPathsOutsideTheFolder)
{
    for (const char* path :
         {"..\\evil.txt", "a\\..\\..\\evil.txt", "../evil.txt", "C:\\evil.txt", "c:evil.txt",
          "\\\\server\\share\\evil.txt", "", "sub\\..", "a:stream"}) {
        SCOPED_TRACE(path);
        HandNode root{
            0, 0, {}, {{NODE_SCRIPT, 0, BytesOf("appname=x"), {}}, File(0, BytesOf("x"), path)}};
        ExpectRejected(Scrambled(root, 5), path, true);
    }
}

// The same table as the install step runs: each file lands where the installer writes it.
TEST(ReadPackage, ExtractWritesEachPathWhereTheInstallerDoes)
{
    for (const pathcases::InstallPathCase& c : pathcases::kInstallPathCases) {
        SCOPED_TRACE(c.path);
        Bytes path = BytesOf(c.path);
        if (c.terminated)
            path.push_back(0);
        // Built without File(), which would end each path with a zero byte. The script node
        // matters too: without it CheckVerdict adds a warning of its own and the count checked
        // below is off.
        HandNode root{0,
                      0,
                      {},
                      {{NODE_SCRIPT, 0, BytesOf("appname=x"), {}},
                       {100, 0, BytesOf("content"), {{100, 0, path, {}}}}}};
        ScratchFolder dir;
        std::string error;
        std::vector<std::string> warnings;
        bool ok = ExtractPackage(Scrambled(root, 5), dir / "x", error, warnings);
        EXPECT_EQ(c.installedAs != nullptr, ok) << error;
        if (!ok)
            continue;
        std::map<std::string, Bytes> expected = {
            {"script.txt", BytesOf("appname=x")},
            {std::string("files/") + c.installedAs, BytesOf("content")}};
        EXPECT_EQ(ReadTree(dir.path / "x"), expected);
        EXPECT_EQ(warnings.size(), c.terminated ? 0u : 1u);
    }
}

// Extracted, these would be files/a and files/a/b. The missing script only causes a warning, so
// the refusal comes from the folder check in PlanOutputs.
TEST(ReadPackage, RefusesAFileThatIsAlsoAFolder)
{
    HandNode root{0, 0, {}, {File(0, BytesOf("1"), "a"), File(0, BytesOf("2"), "a\\b")}};
    ExpectRejected(Scrambled(root, 5), "a and a\\b", true);
}

TEST(ReadPackage, ListAndExtractReadSetupPrograms)
{
    const char* stub = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/notepad.exe";
    if (!fs::exists(stub))
        GTEST_SKIP() << "no PE file to embed into";
    ScratchFolder dir;
    WriteBytes(dir / "fixture.pkg", FixturePackage());
    // Any program can carry a package for list and extract to find.
    ASSERT_EQ(RunTevoBuild({"embed", "--unchecked", "--stub", stub, dir / "fixture.pkg", "-o",
                            dir / "setup.exe"}),
              0);
    std::string fromPackage, fromSetup;
    ASSERT_EQ(RunTevoBuild({"list", dir / "fixture.pkg"}, &fromPackage), 0);
    ASSERT_EQ(RunTevoBuild({"list", dir / "setup.exe"}, &fromSetup), 0);
    // The text includes the package size, so ReadPackageFromPE has to return the embedded package
    // at its exact length.
    EXPECT_EQ(fromSetup, fromPackage);
    ASSERT_EQ(RunTevoBuild({"extract", dir / "setup.exe", dir / "x"}), 0);
    EXPECT_EQ(ReadBytes(dir / "x/license.txt"), BytesOf("ABCDABCDABCDABCD"));
    std::string out;
    EXPECT_EQ(RunTevoBuild({"list", stub}, &out), 1);  // a PE file without a package
}

}  // namespace
