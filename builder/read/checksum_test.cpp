// The checksum node: written by pack, checked by the installer's load-and-check,
// by list and by extract; packages without it keep loading.
#include <gtest/gtest.h>

#include <memory>

#include "tests/util/command_test_util.h"
#include "builder/read/extract.h"
#include "builder/pack/package_writer.h"
#include "builder/read/listing.h"
#include "tests/util/pe_image_test_util.h"
#include "tests/util/sample_bytes_test_util.h"
#include "package/package_acceptance.h"
#include "package/package_checksum.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/tree_load.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Crc32c, GivesTheStandardCheckValue)
{
    const char* text = "123456789";
    EXPECT_EQ(0xE3069283u, UpdateCrc32c(CRC32C_START, text, 9) ^ CRC32C_START);
    // In pieces of any size, the same.
    uint32_t crc = CRC32C_START;
    for (int i = 0; i < 9; ++i)
        crc = UpdateCrc32c(crc, text + i, 1);
    EXPECT_EQ(0xE3069283u, crc ^ CRC32C_START);
    Bytes zeros(32, 0);
    EXPECT_EQ(0x8A9136AAu, UpdateCrc32c(CRC32C_START, zeros.data(), zeros.size()) ^ CRC32C_START);
}

// The crc32-instruction path (taken on this machine when it has SSE4.2) joins
// three stretches side by side; it must agree with the tables on every
// length around the stretch borders, from any alignment and start value.
TEST(Crc32c, InstructionAndTablesAgree)
{
    Bytes data(3 * 3 * 4096 + 64);
    uint32_t seed = 0x12345678u;
    for (uint8_t& b : data) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 24);
    }
    const size_t sizes[] = {0,
                            1,
                            7,
                            8,
                            9,
                            4096,
                            3 * 4096 - 1,
                            3 * 4096,
                            3 * 4096 + 1,
                            3 * 4096 + 8,
                            2 * 3 * 4096 + 5,
                            3 * 3 * 4096};
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t size : sizes) {
            for (uint32_t start : {CRC32C_START, 0u, 0x9E3779B9u}) {
                EXPECT_EQ(UpdateCrc32cByTables(start, data.data() + offset, size),
                          UpdateCrc32c(start, data.data() + offset, size))
                    << "offset " << offset << " size " << size << " start " << start;
            }
        }
    }
}

// What the installer acts on: the root's children of the known keys, with
// their keys, data and child counts and their subtrees, in order.
void Describe(const PackageNode& node, std::string& out);
void DescribeRoot(const PackageNode& root, std::string& out)
{
    for (uint32_t i = 0; i < root.childCount; ++i) {
        const PackageNode* child = root.ChildAt(i);
        if (child && (child->key == NODE_SCRIPT || child->key == NODE_LICENSE ||
                      child->key == NODE_UNINSTALLER || child->key == NODE_FILE))
            Describe(*child, out);
    }
}
void Describe(const PackageNode& node, std::string& out)
{
    out += std::to_string(node.key) + ":" + std::to_string(node.childCount) + ":";
    if (node.Data())
        out.append((const char*)node.Data(), node.Size());
    out += "|";
    for (uint32_t i = 0; i < node.childCount; ++i)
        if (const PackageNode* child = node.ChildAt(i))
            Describe(*child, out);
}

// The installer's decision (package/package_acceptance.h): loads, the checksum
// (when there is one) matches, a script, safe paths.
bool InstallerAccepts(const Bytes& package, std::string* tree)
{
    auto reader = std::make_unique<PackageReader>();
    PackageNode root;
    if (LoadAndJudgePackage(*reader, root, package.data(), uint32_t(package.size())) !=
        PACKAGE_ACCEPTED)
        return false;
    tree->clear();
    DescribeRoot(root, *tree);
    return true;
}

Bytes PackFixture(ScratchFolder& src, std::vector<std::string> extra = {})
{
    WriteBytes(src / "script.txt", BytesOf("appname=Flip\r\nicon=a.txt,A\r\n"));
    WriteBytes(src / "license.txt", WordSoup(300, 3));
    WriteBytes(src / "files/a.txt", WordSoup(600, 5));            // compressed
    WriteBytes(src / "files/b/c.bin", PseudoRandomBytes(24, 6));  // stays plain
    // A program: in the second format, its code goes through the code filter.
    Bytes code(0x200, 0x90);
    for (size_t i = 0; i + 5 <= code.size(); i += 16)
        code[i] = 0xE8, code[i + 1] = uint8_t(0x100 - i % 256), code[i + 4] = 0xFF;
    WriteBytes(src / "files/tool.exe",
               pe_test::MakeTestImage({pe_test::TestSection{".text", code, 0x60000020}}, {}));
    std::vector<std::string> args = {"pack",        "--script",          src / "script.txt",
                                     "--license",   src / "license.txt", "--files",
                                     src / "files", "--no-uninstaller",  "--seed",
                                     "7",           "--level",           "fast",
                                     "-o",          src / "p.pkg"};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(RunTevoBuild(args), 0);
    return ReadBytes(src / "p.pkg");
}

// The package with one bit flipped in the data of its plain (stored) file,
// c.bin: it loads, but its checksum does not match.
Bytes FlipInPlainData(Bytes package)
{
    PackageListing listing;
    EXPECT_TRUE(ListPackage(package.data(), uint32_t(package.size()), listing));
    uint32_t plainData = 0;
    for (uint32_t i = 0; i < listing.count; ++i)
        if (listing.nodes[i].key == NODE_FILE && listing.nodes[i].depth == 1 &&
            !(listing.nodes[i].flags & 1) && listing.nodes[i].storedSize == 24)
            plainData = listing.nodes[i].offset + 16;
    EXPECT_NE(plainData, 0u);
    package[plainData + 10] ^= 0x10;
    return package;
}

// Every single-bit change to what the setup would install is refused, in
// both block formats.
TEST(PackageChecksum, EveryBitFlipThatChangesTheTreeIsRefused)
{
    for (const char* format : {"1", "2"}) {
        SCOPED_TRACE(std::string("format ") + format);
        ScratchFolder src;
        Bytes whole = PackFixture(src, {"--format", format});
        std::string original;
        ASSERT_TRUE(InstallerAccepts(whole, &original));
        size_t accepted = 0;
        for (size_t bit = 8 * 8; bit < whole.size() * 8; ++bit) {
            Bytes damaged = whole;
            damaged[bit / 8] ^= uint8_t(1u << (bit % 8));
            std::string tree;
            if (!InstallerAccepts(damaged, &tree))
                continue;
            // The root's own data size is the one field whose damage can make
            // the checksum node part of the root's (ignored) data; a package
            // without the node must load as before, so that cannot be told from
            // an old package. Every other field is covered.
            if (bit / 8 < PACKAGE_HEADER_SIZE + 4)
                continue;
            ++accepted;  // a reserved word, a flag bit without meaning, bits after an end item
            ASSERT_EQ(original, tree) << "flip of bit " << bit % 8 << " at byte " << bit / 8
                                      << " was accepted";
        }
        EXPECT_LT(accepted, whole.size() * 8 / 4);
    }
}

TEST(PackageChecksum, ListAndExtractCheckIt)
{
    ScratchFolder src;
    Bytes whole = PackFixture(src);
    std::string out;
    ASSERT_EQ(RunTevoBuild({"list", src / "p.pkg"}, &out), 0);
    EXPECT_NE(out.find("checksum: CRC-32C "), std::string::npos) << out;
    EXPECT_NE(out.find(" ok\n"), std::string::npos) << out;

    // A flip inside the plain file's data: loads, but does not match.
    WriteBytes(src / "bad.pkg", FlipInPlainData(whole));
    EXPECT_EQ(RunTevoBuild({"list", src / "bad.pkg"}, &out), 1);
    EXPECT_NE(out.find("MISMATCH"), std::string::npos) << out;
    EXPECT_EQ(RunTevoBuild({"extract", src / "bad.pkg", src / "x"}, &out), 1);
    EXPECT_FALSE(fs::exists(src.path / "x"));
    EXPECT_EQ(RunTevoBuild({"extract", "--ignore-checksum", src / "bad.pkg", src / "x"}, &out), 0)
        << out;
    EXPECT_NE(out.find("checksum does not match"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(src.path / "x/files/b/c.bin"));
}

// embed (and setup, which embeds through the same check) refuses exactly what
// the installer refuses, with the installer's reason; --unchecked still
// embeds it, to make damaged setups for tests.
TEST(PackageChecksum, EmbedRefusesWhatTheInstallerRefuses)
{
    ScratchFolder src;
    Bytes whole = PackFixture(src);
    const std::string stub = src / "stub.exe";
    WriteBytes(stub, pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()}, {},
                                            pe_test::StubResources()));
    auto handMade = [](const std::string& script, const std::string& path) {
        PackageWriter writer;
        writer.Begin(7, CompressLevel::Store, true);
        const bool withScript = !script.empty();
        writer.AddNode(0, nullptr, 0, 2 + withScript, "root");
        if (withScript)
            writer.AddNode(NODE_SCRIPT, (const uint8_t*)script.data(), script.size(), 0, "script");
        writer.AddNode(NODE_FILE, nullptr, 0, 2, "file");
        writer.AddNode(NODE_FILE, (const uint8_t*)path.c_str(), path.size() + 1, 0, "path");
        writer.AddNode(NODE_FILE, (const uint8_t*)"data", 4, 0, "data");
        Bytes package;
        EXPECT_TRUE(writer.Finish(package)) << writer.error;
        return package;
    };
    struct Case {
        const char* name;
        Bytes package;
        const char* reason;  // null: embedded
    } cases[] = {
        {"packed", whole, nullptr},
        {"hand-made", handMade("appname=Hand\r\n", "a.txt"), nullptr},
        {"one flipped bit in a plain node", FlipInPlainData(whole), "the checksum does not match"},
        {"a path leaving the folder", handMade("appname=Hand\r\n", "..\\evil.dll"),
         "a file path leaves the install directory"},
        {"no script", handMade("", "a.txt"), "the package has no setup script"},
    };
    for (const Case& c : cases) {
        WriteBytes(src / "in.pkg", c.package);
        const std::string setup = src / "setup.exe";
        fs::remove(setup);
        std::string out;
        const int code = RunTevoBuild({"embed", "--stub", stub, src / "in.pkg", "-o", setup}, &out);
        if (!c.reason) {
            EXPECT_EQ(0, code) << c.name << ": " << out;
            continue;
        }
        EXPECT_EQ(1, code) << c.name;
        EXPECT_NE(out.find(std::string(c.reason) + ": the installer refuses the package"),
                  std::string::npos)
            << c.name << ": " << out;
        EXPECT_FALSE(fs::exists(setup)) << c.name;
        EXPECT_EQ(
            0, RunTevoBuild({"embed", "--unchecked", "--stub", stub, src / "in.pkg", "-o", setup}))
            << c.name;
    }
}

// Packages without the node (made before it, or by other tools, or with
// --no-checksum) load as before; an unknown extra root child does not matter.
TEST(PackageChecksum, PackagesWithoutItStillLoad)
{
    ScratchFolder src;
    Bytes plain = PackFixture(src, {"--no-checksum"});
    std::string tree, out;
    EXPECT_TRUE(InstallerAccepts(plain, &tree));
    ASSERT_EQ(RunTevoBuild({"list", src / "p.pkg"}, &out), 0);
    EXPECT_NE(out.find("no checksum\n"), std::string::npos) << out;
    EXPECT_EQ(tree.find("4:0:\x01"), std::string::npos);
}

}  // namespace
