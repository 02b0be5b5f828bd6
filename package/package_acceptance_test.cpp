/*
 * Builds small packages in memory, sound and faulty ones, and checks the verdict each gets. Judged
 * runs a package through the load and then walks the loaded tree again, so the two ways of judging
 * are held to each other; two of the tests also compare with OldStartUpRule, which looks only at
 * the loaded tree. SoundChildren and WithChecksum return nodes that a test alters by position
 * before MakePackage or StreamedPackage turns them into bytes, so the order of the children
 * matters.
 */
#include "package/package_acceptance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "package/file_entry.h"
#include "package/little_endian.h"
#include "package/package_reader.h"
#include "package/solid_format.h"
#include "tests/util/refusal_test_util.h"
#include "tests/util/package_bytes_test_util.h"

namespace {

using testpkg::Bytes;
using testpkg::BytesOf;
using testpkg::Leaf;
using testpkg::MakePackage;
using testpkg::Node;
using testpkg::Parent;

// Plain (uncompressed) nodes only: the checksum covers expanded data, which
// for plain nodes are the stored bytes.
uint32_t Checksum(const Node& node, uint32_t crc, const Node* skipped)
{
    // Must feed the nodes just as PackageJudge::Take does: same fields, parent before children, in
    // order. The skipped node is known by its address, not its key, so a checksum node elsewhere
    // in the tree is still summed; the skipped one remains in its parent's child count.
    crc = UpdateNodeChecksum(crc, node.key, node.data.data(), uint32_t(node.data.size()),
                             uint32_t(node.children.size()));
    for (const Node& child : node.children)
        if (&child != skipped)
            crc = Checksum(child, crc, skipped);
    return crc;
}

// The root with a checksum node in front of `children`, as pack writes it.
Node WithChecksum(std::vector<Node> children, uint32_t algorithm = CHECKSUM_CRC32C)
{
    // The node goes in with eight zero bytes before the sum is taken, because the root's child
    // count is part of the sum: four children give a count of five. The real words replace the
    // zeros afterwards without changing the sum, as the node itself is skipped.
    children.insert(children.begin(), Leaf(NODE_CHECKSUM, Bytes(8, 0)));
    Node root = Parent(0, children);
    uint32_t crc = Checksum(root, CRC32C_START, &root.children[0]) ^ CRC32C_START;
    Bytes& data = root.children[0].data;
    testpkg::Bytes fields;
    testpkg::PutU32(fields, algorithm);
    testpkg::PutU32(fields, crc);
    data = fields;
    return root;
}

Node File(const std::string& path, const std::string& content)
{
    // c_str() with size() + 1 takes in the closing zero, so "a.txt" becomes six bytes. Both
    // children have the key NODE_FILE, and only their order tells path from contents.
    return Parent(NODE_FILE, {Leaf(NODE_FILE, BytesOf(std::string(path.c_str(), path.size() + 1))),
                              Leaf(NODE_FILE, BytesOf(content))});
}

std::vector<Node> SoundChildren()
{
    // The tests reach into this list by index: 0 is the script and 1 the licence, each one higher
    // once WithChecksum has put its node in front.
    return {Leaf(NODE_SCRIPT, BytesOf("appname=App\r\n")), Leaf(NODE_LICENSE, BytesOf("Licence")),
            File("a.txt", "first file"), File("data\\b.txt", "second file")};
}

// The rule as start-up applied it before it had one home: load, checksum,
// script, paths, each judged on the loaded tree.
PackageVerdict OldStartUpRule(const Bytes& package)
{
    PackageReader reader;
    PackageNode root;
    if (!reader.OpenMemory(package.data(), uint32_t(package.size())) ||
        !LoadPackageTree(root, reader, nullptr))
        return PACKAGE_NOT_LOADED;
    // An absent checksum passes like a matching one. This rule knows nothing of misplaced blocks
    // or UTF-8, so it is a fair comparison only for packages without either fault.
    switch (CheckPackageChecksum(root, nullptr, nullptr, package.data(), uint32_t(package.size()))) {
    case CHECKSUM_MISMATCH:
        return PACKAGE_CHECKSUM_MISMATCH;
    case CHECKSUM_MALFORMED:
        return PACKAGE_CHECKSUM_MALFORMED;
    default:
        break;
    }
    if (!root.FirstChild(NODE_SCRIPT))
        return PACKAGE_NO_SCRIPT;
    return PackagePathsAreSafe(root) ? PACKAGE_ACCEPTED : PACKAGE_UNSAFE_PATH;
}

Bytes CutShort(Bytes package)
{
    package.resize(package.size() - 3);
    return package;
}

PackageVerdict Judged(const Bytes& package)
{
    PackageReader reader;
    PackageNode root;
    PackageVerdict whileLoading =
        LoadAndJudgePackage(reader, root, package.data(), uint32_t(package.size()));
    // A load that stopped may leave only part of a tree, which the walk could not judge fairly.
    if (whileLoading != PACKAGE_NOT_LOADED)
        EXPECT_EQ(whileLoading, JudgePackageTree(root, package.data(), uint32_t(package.size())))
            << "the tree walk judges as the load";
    return whileLoading;
}

TEST(PackageAcceptance, TakesWhatStartUpTakesAndSaysWhyNot)
{
    std::vector<Node> noScript = SoundChildren();
    noScript.erase(noScript.begin());
    std::vector<Node> climbing = SoundChildren();
    climbing.push_back(File("..\\evil.dll", "x"));
    std::vector<Node> checksumLater = SoundChildren();
    checksumLater.push_back(Leaf(NODE_CHECKSUM, Bytes(8, 0)));  // not first: a plain node
    // The feature node that tevo-build writes after the checksum node.
    std::vector<Node> withFeatures = SoundChildren();
    withFeatures.insert(withFeatures.begin(), Leaf(NODE_FEATURES, Bytes{0x0F, 0, 0, 0}));
    // The missing script and the climbing path are put in before WithChecksum, so the sum is right
    // and does not hide them behind an earlier verdict. badSize and flipped are altered after it,
    // to hit the checksum test itself.
    Node badSize = WithChecksum(SoundChildren());
    badSize.children[0].data.push_back(0);
    Node flipped = WithChecksum(SoundChildren());
    flipped.children[2].data[0] ^= 0x10;  // one bit of the licence

    struct Case {
        const char* what;
        Bytes package;
        PackageVerdict reason;
    } cases[] = {
        {"with checksum", MakePackage(WithChecksum(SoundChildren())), PACKAGE_ACCEPTED},
        {"without checksum", MakePackage(Parent(0, SoundChildren())), PACKAGE_ACCEPTED},
        {"with the feature node", MakePackage(WithChecksum(withFeatures)), PACKAGE_ACCEPTED},
        {"checksum node not first", MakePackage(Parent(0, checksumLater)), PACKAGE_ACCEPTED},
        {"one flipped bit", MakePackage(flipped), PACKAGE_CHECKSUM_MISMATCH},
        {"unknown algorithm", MakePackage(WithChecksum(SoundChildren(), 3)),
         PACKAGE_CHECKSUM_MALFORMED},
        {"checksum node of 9 bytes", MakePackage(badSize), PACKAGE_CHECKSUM_MALFORMED},
        {"no script", MakePackage(WithChecksum(noScript)), PACKAGE_NO_SCRIPT},
        {"path leaving the folder", MakePackage(WithChecksum(climbing)), PACKAGE_UNSAFE_PATH},
        {"cut short", CutShort(MakePackage(Parent(0, SoundChildren()))), PACKAGE_NOT_LOADED},
        {"not a package", Bytes(40, 0xA5), PACKAGE_NOT_LOADED},
    };
    refusal::ExpectRefusals(cases, [](const Case& c) {
        EXPECT_EQ(OldStartUpRule(c.package), Judged(c.package));
        return Judged(c.package);
    });
}

// The checksum node's first word names the texts' code page in its upper
// half; a package that names UTF-8 must hold UTF-8 in every name, its
// script and its licence.
TEST(PackageAcceptance, RecordedCodePagesAndUnicodeTexts)
{
    auto withName = [](const std::string& path) {
        std::vector<Node> children = SoundChildren();
        children.push_back(File(path, "x"));
        return children;
    };
    // The two texts break UTF-8 differently: 0xE9 opens a three-byte character but a carriage
    // return follows, while 0xE6 0x97 ends before its third byte.
    std::vector<Node> badScript = SoundChildren();
    badScript[0] = Leaf(NODE_SCRIPT, BytesOf("appname=Caf\xE9\r\n"));
    std::vector<Node> badLicence = SoundChildren();
    badLicence[1] = Leaf(NODE_LICENSE, BytesOf("cut \xE6\x97"));
    // 65001 is 0xFDE9; shifted by 16 it fills the upper half and leaves the algorithm in the
    // lower. Stored low byte first, the page shows up as 0xE9, 0xFD in bytes 2 and 3 of the node.
    const uint32_t utf8 = CHECKSUM_CRC32C | 65001u << 16;
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt";

    // 0xED 0xA0 0x80 would be U+D800, half of a surrogate pair, which UTF-8 does not allow. The
    // UTF-8 check hangs on code page 65001 alone: the name 0x93 0xFA passes under 932, and the cut
    // licence that fails under 65001 passes under 1252.
    struct Case {
        const char* what;
        Bytes package;
        PackageVerdict reason;
    } cases[] = {
        {"UTF-8 from any script", MakePackage(WithChecksum(withName(nihon), utf8)),
         PACKAGE_ACCEPTED},
        {"code page 932",
         MakePackage(WithChecksum(withName("\x93\xFA"), CHECKSUM_CRC32C | 932u << 16)),
         PACKAGE_ACCEPTED},
        {"a code page and no checksum",
         MakePackage(Parent(
             0,
             [] {
                 std::vector<Node> c = SoundChildren();
                 c.insert(c.begin(), Leaf(NODE_CHECKSUM, Bytes{0, 0, 0xE9, 0xFD, 0, 0, 0, 0}));
                 return c;
             }())),
         PACKAGE_ACCEPTED},
        {"no algorithm, no code page", MakePackage(WithChecksum(SoundChildren(), 0)),
         PACKAGE_CHECKSUM_MALFORMED},
        {"a code page no builder writes",
         MakePackage(WithChecksum(SoundChildren(), 1 | 437u << 16)), PACKAGE_CHECKSUM_MALFORMED},
        {"a name not UTF-8", MakePackage(WithChecksum(withName("caf\xE9.txt"), utf8)),
         PACKAGE_TEXT_NOT_UTF8},
        {"a surrogate half", MakePackage(WithChecksum(withName("\xED\xA0\x80.txt"), utf8)),
         PACKAGE_TEXT_NOT_UTF8},
        {"the script not UTF-8", MakePackage(WithChecksum(badScript, utf8)), PACKAGE_TEXT_NOT_UTF8},
        {"the licence cut in a character", MakePackage(WithChecksum(badLicence, utf8)),
         PACKAGE_TEXT_NOT_UTF8},
        {"the same bytes in code page 1252",
         MakePackage(WithChecksum(badLicence, CHECKSUM_CRC32C | 1252u << 16)), PACKAGE_ACCEPTED},
    };
    refusal::ExpectRefusals(cases, [](const Case& c) { return Judged(c.package); });

    PackageReader reader;
    PackageNode root;
    const Bytes package = MakePackage(WithChecksum(withName(nihon), utf8));
    ASSERT_EQ(LoadAndJudgePackage(reader, root, package.data(), uint32_t(package.size())),
              PACKAGE_ACCEPTED);
    EXPECT_EQ(PackageTextCodePage(root), 65001u);
}

// In the streamed form the start-up load leaves the files' windowed blocks
// stored and checks the stored bytes instead; a block it cannot leave for
// the install step is refused before the first window.
TEST(PackageAcceptance, StreamedFormIsCheckedAsStoredAndLeavesFilesStored)
{
    const Bytes contents = BytesOf(std::string(3000, 'z') + "the end");
    auto fileWith = [&](const Bytes& block) {
        std::vector<Node> children = SoundChildren();
        // Here the contents are the file node's own data, a compressed block, and the path is its
        // only child; in File they are a second child.
        Node file = Parent(NODE_FILE, {Leaf(NODE_FILE, BytesOf(std::string("big.bin") + '\0'))});
        file.data = block;
        file.flags = NODE_FLAG_COMPRESSED;
        children.push_back(file);
        return children;
    };
    const Bytes sound = testpkg::StreamedPackage(fileWith(testpkg::RawSolidBlock(contents)));
    {
        PackageReader reader;
        PackageNode root;
        ASSERT_EQ(PACKAGE_ACCEPTED, LoadAndJudgePackage(reader, root, sound.data(), uint32_t(sound.size())));
        const PackageNode* file = root.ChildAt(root.childCount - 1);
        EXPECT_TRUE(file->deferred);
        EXPECT_EQ(file->Data(), nullptr) << "nothing expanded at start-up";
        EXPECT_EQ(file->Size(), contents.size());
    }
    Bytes flipped = sound;
    flipped[flipped.size() - 100] ^= 0x04;  // inside the stored file's block
    std::vector<Node> licenceStored = SoundChildren();
    // A compressed licence is deferred like a file's block, but only a file may wait for the
    // install step. The checksum is sound here, so Verdict gets past that test to the misplaced
    // block.
    licenceStored[1] = Leaf(NODE_LICENSE, testpkg::RawSolidBlock(BytesOf("Licence")), NODE_FLAG_COMPRESSED);
    struct Case {
        const char* what;
        Bytes package;
        PackageVerdict reason;
    } cases[] = {
        {"plain files only", testpkg::StreamedPackage(SoundChildren()), PACKAGE_ACCEPTED},
        {"one flipped bit in a stored block", flipped, PACKAGE_CHECKSUM_MISMATCH},
        {"the licence left stored", testpkg::StreamedPackage(licenceStored), PACKAGE_STREAM_MISPLACED},
        {"a block without a window", testpkg::StreamedPackage(fileWith(testpkg::RawSolidBlock(contents, false))),
         PACKAGE_NOT_LOADED},
    };
    refusal::ExpectRefusals(cases, [](const Case& c) { return Judged(c.package); });
}

TEST(PackageAcceptance, EveryBitFlipIsJudgedAsStartUpJudgedIt)
{
    std::vector<Node> children = SoundChildren();
    // This file's path is its second child: the licence leaf has another key, and the third child
    // comes after the path has been taken. The path has no closing zero, so its length is the
    // node's size, 4.
    children.push_back(Parent(NODE_FILE, {Leaf(NODE_LICENSE, BytesOf("not a path")),
                                          Leaf(NODE_FILE, BytesOf("..\\x")),
                                          Leaf(NODE_FILE, BytesOf("second path node"))}));
    const Bytes package = MakePackage(WithChecksum(children));
    ASSERT_EQ(PACKAGE_UNSAFE_PATH, Judged(package));
    // Flips start behind the header; bit 803, say, is mask 0x08 of byte 100. One flip cannot turn
    // code page 0 into 65001, which has several bits set, so OldStartUpRule stays comparable
    // although it has no text check.
    for (size_t bit = PACKAGE_HEADER_SIZE * 8; bit < package.size() * 8; ++bit) {
        Bytes flipped = package;
        flipped[bit / 8] ^= uint8_t(1u << (bit % 8));
        ASSERT_EQ(OldStartUpRule(flipped), Judged(flipped)) << "bit " << bit;
    }
}

TEST(PackageAcceptance, EveryVerdictHasItsOwnText)
{
    const PackageVerdict all[] = {PACKAGE_ACCEPTED,          PACKAGE_NOT_LOADED,
                                  PACKAGE_CHECKSUM_MISMATCH, PACKAGE_CHECKSUM_MALFORMED,
                                  PACKAGE_NO_SCRIPT,         PACKAGE_UNSAFE_PATH,
                                  PACKAGE_STREAM_MISPLACED};
    std::set<std::string> texts;
    for (PackageVerdict v : all)
        texts.insert(PackageVerdictText(v));
    // Two verdicts with the same words would become one entry in the set and leave it smaller than
    // the array.
    EXPECT_EQ(sizeof all / sizeof all[0], texts.size());
}

}  // namespace
