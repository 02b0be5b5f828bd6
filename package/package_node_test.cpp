/*
 * Builds packages in memory, loads them with LoadPackageTree and checks the resulting PackageNode
 * tree. Most tests describe a tree with Leaf and Parent, turn it into package bytes with
 * MakePackage, pass them to LoadInto and then walk the root with FindChild, FirstChild and
 * ChildAt. The first tests cover sound packages, and the later ones cut, damaged or oversized
 * ones, where it matters which nodes survive and which are left empty.
 */
#include "package/package_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/package_reader.h"
#include "package/tree_load.h"
#include "tests/util/package_bytes_test_util.h"

namespace {

using testpkg::BlockBuilder;
using testpkg::Bytes;
using testpkg::Leaf;
using testpkg::Node;
using testpkg::Parent;

Bytes Text(const std::string& s)
{
    return testpkg::BytesOf(s);
}

// The package copy and the reader both end with this call, so what the callers then examine is a
// tree that has to stand without them.
bool LoadInto(PackageNode& root, const Bytes& pkg)
{
    testpkg::ExactCopy exact(pkg);
    PackageReader reader;
    reader.OpenMemory(exact.bytes, exact.size);
    return LoadPackageTree(root, reader, nullptr);
}

// A null node, null data and a zero-length block all give an empty vector here, so a test that has
// to tell them apart looks at Data() itself.
Bytes DataOf(const PackageNode* node)
{
    return node && node->Data() ? Bytes(node->Data(), node->Data() + node->Size()) : Bytes();
}

// The state a new node and a Reset node share. The flags are 1 in it, not 0, and both lookups must
// cope with the null children array.
void ExpectEmpty(const PackageNode& node, const char* what)
{
    EXPECT_EQ(0u, node.key) << what;
    EXPECT_EQ(1u, node.flags) << what;
    EXPECT_EQ(nullptr, node.data) << what;
    EXPECT_EQ(0u, node.size) << what;
    EXPECT_EQ(nullptr, node.children) << what;
    EXPECT_EQ(0u, node.childCount) << what;
    EXPECT_EQ(nullptr, node.ChildAt(0)) << what;
    EXPECT_EQ(-1, node.FindChild(0, 0)) << what;
}

// A compressed stored block (the alphabet ABCD) and what it expands to.
Bytes CodedBlock()
{
    // Four literals give ABCD, the first match doubles that to 8 bytes and the second doubles it
    // again, so the block expands to 16 bytes, ABCD four times.
    return BlockBuilder({'A', 'B', 'C', 'D'})
        .Literals("ABCD")
        .Match(4, 4)
        .Match(8, 8)
        .End()
        .Stored();
}

// The typical package: script, licence, and two files with path children.
Node TypicalTree()
{
    // A file's path is a child that has the NODE_FILE key too. The lookups see direct children
    // only, so a search for files from the root does not return the paths. The path data includes
    // its closing zero, which lets a test compare it as a C string.
    Node file1 = Leaf(NODE_FILE, Text("first file"));
    file1.children.push_back(Leaf(NODE_FILE, Bytes{'a', '.', 't', 'x', 't', 0}));
    Node file2 = Leaf(NODE_FILE, CodedBlock(), NODE_FLAG_COMPRESSED);
    file2.children.push_back(Leaf(NODE_FILE, Bytes{'d', '\\', 'b', 0}));
    return Parent(0, {Leaf(NODE_SCRIPT, Text("appname=x\r\n")), Leaf(NODE_LICENSE, Text("licence")),
                      file1, file2});
}

TEST(PackageNode, StartsEmptyAndResetEmptiesALoadedTree)
{
    PackageNode root;
    ExpectEmpty(root, "constructed");
    ASSERT_TRUE(LoadInto(root, testpkg::MakePackage(TypicalTree())));
    root.Reset();
    ExpectEmpty(root, "after reset");
}

TEST(PackageNode, LoadsTheWholeTreeWithParentLinks)
{
    PackageNode root;
    ASSERT_TRUE(LoadInto(root, testpkg::MakePackage(TypicalTree())));
    EXPECT_EQ(nullptr, root.parent);
    ASSERT_EQ(4u, root.childCount);
    EXPECT_EQ(Text("appname=x\r\n"), DataOf(root.FirstChild(NODE_SCRIPT)));
    EXPECT_EQ(Text("licence"), DataOf(root.FirstChild(NODE_LICENSE)));
    EXPECT_EQ(nullptr, root.FirstChild(NODE_UNINSTALLER));

    // The script and the licence take entries 0 and 1, so the files are at 2 and 3. Each further
    // search starts one past the last hit, and the final one starts at 4, the child count, and
    // finds nothing.
    int32_t first = root.FindChild(NODE_FILE, 0);
    int32_t second = root.FindChild(NODE_FILE, first + 1);
    ASSERT_EQ(2, first);
    ASSERT_EQ(3, second);
    EXPECT_EQ(-1, root.FindChild(NODE_FILE, second + 1));
    const PackageNode* file2 = root.ChildAt(second);
    EXPECT_EQ(Text("ABCDABCDABCDABCD"), DataOf(file2)) << "expanded at load";
    // Expanding the data leaves the flags as they were in the package, so a set compressed bit
    // does not mean that the data in the node is still packed.
    EXPECT_EQ(NODE_FLAG_COMPRESSED, file2->flags);
    const PackageNode* path = file2->FirstChild(NODE_FILE);
    ASSERT_NE(nullptr, path);
    EXPECT_STREQ("d\\b", (const char*)path->Data());
    EXPECT_EQ(file2, path->parent);
    for (uint32_t i = 0; i < root.childCount; ++i)
        EXPECT_EQ(&root, root.ChildAt(i)->parent);
}

TEST(PackageNode, EmptyDataAndNoChildrenStillGiveValidBlocks)
{
    // Both the plain and the compressed path have to give a non-null block for zero bytes, because
    // null data is how a failed node shows.
    for (uint32_t flags : {0u, 1u}) {
        PackageNode root;
        ASSERT_TRUE(LoadInto(root, testpkg::MakePackage(Leaf(5, Bytes{}, flags)))) << flags;
        EXPECT_NE(nullptr, root.Data()) << flags;
        EXPECT_EQ(0u, root.Size());
        EXPECT_NE(nullptr, root.children) << flags;
        EXPECT_EQ(0u, root.childCount);
        EXPECT_EQ(nullptr, root.ChildAt(0));
        // The root's own key is 5, but a search covers the children and not the node it is called
        // on.
        EXPECT_EQ(-1, root.FindChild(5, 0));
    }
}

TEST(PackageNode, OnlyBitZeroOfTheFlagsMeansCompressed)
{
    struct Case {
        uint32_t flags;
        bool expanded;
    };
    // The value 2 has bit zero clear and stays as stored, while 3 and all ones have it set and are
    // expanded. The node keeps the whole flags word, unknown bits included.
    const Case cases[] = {{0, false}, {2, false}, {1, true}, {3, true}, {0xFFFFFFFFu, true}};
    for (const Case& c : cases) {
        PackageNode root;
        ASSERT_TRUE(LoadInto(root, testpkg::MakePackage(Leaf(7, CodedBlock(), c.flags))))
            << c.flags;
        EXPECT_EQ(c.flags, root.flags);
        EXPECT_EQ(c.expanded ? Text("ABCDABCDABCDABCD") : CodedBlock(), DataOf(&root)) << c.flags;
    }
}

TEST(PackageNode, CompressedDataOf32BytesOrLessIsKeptAsStored)
{
    // Bytes of 0xFF are no valid compressed block: 40 of them fail to load in
    // CraftedHeadsAreRefusedBeforeAllocating. Loading them unchanged here shows that blocks up to
    // 32 bytes are never handed to the expansion.
    for (size_t n : {1u, 31u, 32u}) {
        Bytes stored(n, 0xFF);
        PackageNode root;
        ASSERT_TRUE(LoadInto(root, testpkg::MakePackage(Leaf(7, stored, NODE_FLAG_COMPRESSED))));
        EXPECT_EQ(stored, DataOf(&root)) << n;
    }
}

TEST(PackageNode, ReservedWordAndTrailingBytesDoNotMatter)
{
    Node plain = TypicalTree();
    Node odd = TypicalTree();
    odd.reserved = 0xFFFFFFFFu;
    odd.children[1].reserved = 0x12345678u;
    Bytes trailing = testpkg::MakePackage(plain);
    // The tree ends where its last child count does, so bytes after that point must not make the
    // load fail.
    trailing.insert(trailing.end(), {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3});
    for (const Bytes& pkg : {testpkg::MakePackage(odd), trailing}) {
        PackageNode root;
        ASSERT_TRUE(LoadInto(root, pkg));
        ASSERT_EQ(4u, root.childCount);
        EXPECT_EQ(Text("licence"), DataOf(root.ChildAt(1)));
    }
}

TEST(PackageNode, FindChildGivesTheFirstMatchAtOrAfterStart)
{
    // The keys run 3, file, 3, 9, file, file, so the file search has to step over other keys and
    // return 1, 4 and 5.
    Node tree = Parent(0, {Leaf(3, Text("one")), Leaf(NODE_FILE, {}), Leaf(3, Text("two")),
                           Leaf(9, {}), Leaf(NODE_FILE, {}), Leaf(NODE_FILE, {})});
    PackageNode root;
    ASSERT_TRUE(LoadInto(root, testpkg::MakePackage(tree)));
    EXPECT_EQ(Text("one"), DataOf(root.FirstChild(3)));
    std::vector<int32_t> files;
    for (int32_t i = root.FindChild(NODE_FILE, 0); i >= 0; i = root.FindChild(NODE_FILE, i + 1))
        files.push_back(i);
    EXPECT_EQ((std::vector<int32_t>{1, 4, 5}), files);
    // A start at or past the child count fails on its first lookup. For 0xFFFFFFFF that also means
    // the index is never incremented and cannot wrap round to entry 0.
    EXPECT_EQ(-1, root.FindChild(3, root.childCount));
    EXPECT_EQ(-1, root.FindChild(3, 0xFFFFFFFFu));
    EXPECT_EQ(nullptr, root.ChildAt((uint32_t)-1));
    EXPECT_EQ(nullptr, root.ChildAt(root.childCount));
}

TEST(PackageNode, CutInsideTheThirdChildKeepsTheFirstTwo)
{
    Node tree = Parent(0, {Leaf(1, Text("script")), Leaf(3, Text("licence")),
                           Leaf(NODE_FILE, Bytes(100, 'f')), Leaf(NODE_FILE, Text("never read"))});
    Bytes full = testpkg::MakePackage(tree);
    // Root head 16 + data 0 + count 4; children: 20 + 6, 20 + 7; the third's
    // data starts 16 bytes further on. Cut 60 bytes into it: enough left
    // that the root's count of four still looks plausible.
    size_t thirdData = 8 + 20 + 26 + 27 + 16;
    // The sum is 97, so the cut falls at byte 157 and 40 of the third child's 100 data bytes are
    // gone. After the root's count, which ends at byte 28, 129 bytes are left, more than the 80
    // that four smallest children take.
    Bytes cut(full.begin(), full.begin() + thirdData + 60);
    PackageNode root;
    EXPECT_FALSE(LoadInto(root, cut));
    ASSERT_EQ(4u, root.childCount);
    EXPECT_EQ(Text("script"), DataOf(root.ChildAt(0)));
    EXPECT_EQ(Text("licence"), DataOf(root.ChildAt(1)));
    const PackageNode* failed = root.ChildAt(2);
    ASSERT_NE(nullptr, failed) << "the failed node stays in its entry";
    EXPECT_EQ(nullptr, failed->Data()) << "offers no unread bytes";
    EXPECT_EQ(0u, failed->Size());
    EXPECT_EQ(nullptr, failed->ChildAt(0));
    EXPECT_EQ(&root, failed->parent);
    // The count stays 4 although the last child was never read, so callers must expect null even
    // for an index below childCount.
    EXPECT_EQ(nullptr, root.ChildAt(3));
    EXPECT_EQ(-1, root.FindChild(NODE_FILE, 0)) << "the search stops at the failed, emptied node";
    EXPECT_EQ(0, root.FindChild(1, 0));
}

TEST(PackageNode, UnreadableRootStaysEmpty)
{
    Bytes wrongMagic = testpkg::MakePackage(TypicalTree());
    wrongMagic[0] = 'T';
    // One wrong letter in the magic, a sound header with no node behind it, and no bytes at all.
    const Bytes cases[] = {wrongMagic, Bytes{'t', 'E', 'v', 'o', 0, 0, 0, 0}, Bytes{}};
    for (const Bytes& pkg : cases) {
        PackageNode root;
        EXPECT_FALSE(LoadInto(root, pkg));
        ExpectEmpty(root, "unreadable root");
        EXPECT_EQ(-1, root.FindChild(NODE_SCRIPT, 0));
    }
}

// The root still holds four children when the second load starts. Finding one child and the new
// key shows that nothing of the old tree is mixed in.
TEST(PackageNode, LoadingAgainReplacesTheOldTree)
{
    PackageNode root;
    ASSERT_TRUE(LoadInto(root, testpkg::MakePackage(TypicalTree())));
    ASSERT_TRUE(LoadInto(root, testpkg::MakePackage(Parent(9, {Leaf(2, Text("uninst"))}))));
    EXPECT_EQ(9u, root.key);
    ASSERT_EQ(1u, root.childCount);
    EXPECT_EQ(Text("uninst"), DataOf(root.FirstChild(NODE_UNINSTALLER)));
}

// Packages crafted to make the load allocate or recurse without bound fail
// at once, and the failing node is left empty.
TEST(PackageNode, CraftedHeadsAreRefusedBeforeAllocating)
{
    struct Case {
        const char* name;
        Node tree;
        bool loads;
    };
    // Makes the package state a child count that differs from the children it really holds.
    auto withCount = [](Node n, int64_t count) {
        n.count = count;
        return n;
    };
    // Three 20-byte children exactly fill the rest: the count is accepted.
    Node exact = Parent(0, {Leaf(1, {}), Leaf(2, {}), Leaf(3, {})});
    // After the root's count, 60 bytes are left, which is room for three smallest nodes of 20
    // bytes but not for four. In the grandchild case 40 bytes follow the inner count of 2, which
    // looks like enough, but the second 20 belong to the root's other child.
    std::vector<Case> cases = {
        {"count the package can just hold", exact, true},
        {"count one more than the package can hold", withCount(exact, 4), false},
        {"count of four billion", withCount(exact, 0xFFFFFFFFu), false},
        {"grandchild count eating into its uncles' bytes",
         Parent(0, {withCount(Parent(1, {Leaf(5, {})}), 2), Leaf(2, {})}), false},
        {"invalid compressed block", Leaf(4, Bytes(40, 0xFF), NODE_FLAG_COMPRESSED), false},
    };
    for (const Case& c : cases) {
        PackageNode root;
        EXPECT_EQ(c.loads, LoadInto(root, testpkg::MakePackage(c.tree))) << c.name;
        // Without children in the tree, the root can only be the failing node itself, so it has to
        // be empty.
        if (!c.loads && c.tree.children.empty())
            ExpectEmpty(root, c.name);
    }
}

TEST(PackageNode, DataSizeBeyondThePackageIsRefused)
{
    // Written by hand as size, key, reserved word and flags, then 64 bytes of filling. The data
    // would start at offset 24, and 24 + 0xFFFFFFF0 wraps to 8 in 32 bits, so a check that adds
    // the two would take the size as fitting.
    Bytes stream;
    testpkg::PutU32(stream, 0xFFFFFFF0u);  // size
    testpkg::PutU32(stream, 1);
    testpkg::PutU32(stream, 0);
    testpkg::PutU32(stream, 0);
    stream.insert(stream.end(), 64, 0);
    PackageNode root;
    EXPECT_FALSE(LoadInto(root, testpkg::ScramblePackage(stream)));
    ExpectEmpty(root, "huge size");
}

TEST(PackageNode, TreeDepthIsBounded)
{
    // Builds from the leaf outwards, so each node's key is its level, counted from 1 at the root.
    auto chain = [](uint32_t levels) {
        Node n = Leaf(levels, Text("leaf"));
        for (uint32_t level = levels - 1; level >= 1; --level)
            n = Parent(level, {n});
        return n;
    };
    PackageNode deepest;
    ASSERT_TRUE(LoadInto(deepest, testpkg::MakePackage(chain(NODE_MAX_DEPTH))));
    const PackageNode* n = &deepest;
    // Level 1 is the root itself, so reaching the leaf at level 64 takes 63 steps.
    for (uint32_t level = 1; level < NODE_MAX_DEPTH; ++level)
        n = n->ChildAt(0);
    EXPECT_EQ(Text("leaf"), DataOf(n));

    PackageNode tooDeep;
    EXPECT_FALSE(LoadInto(tooDeep, testpkg::MakePackage(chain(NODE_MAX_DEPTH + 1))));
    n = &tooDeep;
    // The levels within the limit stay loaded. The node at level 65 is there and linked to its
    // parent, but it holds no data.
    for (uint32_t level = 1; level < NODE_MAX_DEPTH; ++level)
        n = n->ChildAt(0);
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(NODE_MAX_DEPTH, n->key);
    const PackageNode* refused = n->ChildAt(0);
    ASSERT_NE(nullptr, refused);
    EXPECT_EQ(nullptr, refused->Data());
    EXPECT_EQ(n, refused->parent);
}

}  // namespace
