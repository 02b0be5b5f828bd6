/*
 * Checks parsing, serialising and editing of resource trees, with each section treated as mapped
 * at kSectionRva. A section built byte by byte tests the parser without help from the serialiser,
 * and damaged copies of it test the bounds checks. The other tests build trees with SetResource,
 * and most of these serialise the tree and parse it again to see what was written.
 */
#include "builder/pe/pe_resource_tree.h"

#include <gtest/gtest.h>

#include "builder/pe/pe_image.h"
#include "tests/util/pe_image_test_util.h"

namespace {

using pe::ResourceKey;
using pe::ResourceNode;

// Not zero, so that mixing up an RVA and a section offset shows: offset 104 is RVA 0x3068.
constexpr uint32_t kSectionRva = 0x3000;

// Reads RVAs of a section that is mapped at kSectionRva.
pe::RvaReader ReaderFor(const std::vector<uint8_t>& section)
{
    // Holds a reference to the vector, so the reader must not outlive it.
    return [&section](uint32_t rva, uint32_t size) -> const uint8_t* {
        // Checked in this order so that neither subtraction can wrap around.
        if (rva < kSectionRva || rva - kSectionRva > section.size() ||
            section.size() - (rva - kSectionRva) < size) {
            return nullptr;
        }
        return section.data() + (rva - kSectionRva);
    };
}

bool Parse(const std::vector<uint8_t>& section, ResourceNode& root, std::string& error)
{
    return pe::ParseResourceTree(section.data(), section.size(), ReaderFor(section), root, error);
}

// "bin" / 101 / 1033 = "xy", laid out by hand the way resource compilers do.
std::vector<uint8_t> HandMadeDirectory()
{
    // Directories of 16 + 8 bytes lie at 0, 24 and 48, the data entry at 80, the name at 96 and
    // the data at 104. Fields not set below stay zero.
    std::vector<uint8_t> s(112, 0);
    auto put32 = [&](size_t at, uint32_t v) { pe::Write32(&s[at], v); };
    auto put16 = [&](size_t at, uint16_t v) { pe::Write16(&s[at], v); };
    // In each directory header the count of named entries is at offset 12 and that of id entries
    // at 14.
    put16(12, 1);                 // root: one named entry
    put32(16, 0x80000000u | 96);  //   name "bin" at 96
    put32(20, 0x80000000u | 24);  //   directory at 24
    put16(24 + 14, 1);            // names: one id entry
    put32(40, 101);
    put32(44, 0x80000000u | 48);
    put16(48 + 14, 1);  // languages: one id entry
    put32(64, 1033);
    put32(68, 80);                 //   data entry at 80
    // An RVA, while the other positions in this section are offsets from its start.
    put32(80, kSectionRva + 104);  // data entry: RVA, size, code page
    put32(84, 2);
    put32(88, 1252);
    put16(96, 3);
    put16(98, 'b');
    put16(100, 'i');
    put16(102, 'n');
    s[104] = 'x';
    s[105] = 'y';
    return s;
}

TEST(ResourceTree, ParsesHandMadeDirectory)
{
    ResourceNode root;
    std::string error;
    // The section is a temporary that is gone after this statement; the tree can still be read
    // because the parser copies leaf bytes.
    ASSERT_TRUE(Parse(HandMadeDirectory(), root, error)) << error;
    ASSERT_EQ(root.children.size(), 1u);
    const ResourceNode& type = root.children[0];
    EXPECT_TRUE(type.key.named);
    EXPECT_EQ(type.key.name, u"bin");
    // The parser keeps the spelling "bin"; only the comparison ignores case.
    EXPECT_TRUE(type.key.Matches(ResourceKey::Name("BIN")));
    ASSERT_EQ(type.children.size(), 1u);
    EXPECT_EQ(type.children[0].key.id, 101u);
    ASSERT_EQ(type.children[0].children.size(), 1u);
    const ResourceNode& leaf = type.children[0].children[0];
    EXPECT_FALSE(leaf.isDirectory);
    EXPECT_EQ(leaf.key.id, 1033u);
    EXPECT_EQ(leaf.codePage, 1252u);
    EXPECT_EQ(leaf.data, (std::vector<uint8_t>{'x', 'y'}));
}

TEST(ResourceTree, RejectsDamagedDirectories)
{
    struct Case {
        const char* what;
        size_t at;       // where to write
        uint32_t value;  // what to write there (32-bit)
    };
    // The first write covers both counts: 0x01000001 gives 1 named and 256 id entries, where only
    // 12 fit. RVA 0x9000 is 0x6000 past the start of a 112-byte section. A size of 0x1000 meets 8
    // bytes left after offset 104. The last case makes the language directory at 48 its own child,
    // which only the depth limit stops.
    const Case cases[] = {
        {"entry count beyond the section", 12, 0x01000001},
        {"name string beyond the section", 16, 0x80000000u | 0xfff0},
        {"subdirectory beyond the section", 20, 0x80000000u | 0xfff0},
        {"data entry beyond the section", 68, 0x0ff0},
        {"data outside the image", 80, 0x9000},
        {"data size beyond its section", 84, 0x1000},
        {"directory that contains itself", 68, 0x80000000u | 48},
    };
    for (const Case& c : cases) {
        // A fresh copy each time, so that each case has just one damaged field.
        std::vector<uint8_t> section = HandMadeDirectory();
        pe::Write32(&section[c.at], c.value);
        ResourceNode root;
        std::string error;
        EXPECT_FALSE(Parse(section, root, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // With 0 or 10 bytes the root header does not fit; with 20 it does, but its entry does not;
    // with 90 all tables are whole, but the name at 96 is outside.
    for (size_t cut : {size_t{0}, size_t{10}, size_t{20}, size_t{90}}) {
        std::vector<uint8_t> section = HandMadeDirectory();
        section.resize(cut);
        ResourceNode root;
        std::string error;
        EXPECT_FALSE(Parse(section, root, error)) << "cut at " << cut;
    }
}

TEST(ResourceTree, RoundTripKeepsEveryResource)
{
    ResourceNode root = pe_test::StubResources();
    // Two languages under one name, so a directory with more than one leaf is covered.
    pe::SetResource(root, ResourceKey::Id(5), ResourceKey::Id(104), 1031, {'d', 'e'});
    pe::SetResource(root, ResourceKey::Id(5), ResourceKey::Id(104), 1033, {'e', 'n', 'g'});
    // Has no bytes to resolve; the parser takes it without calling the reader.
    pe::SetResource(root, ResourceKey::Id(10), ResourceKey::Id(7), 0, {});  // empty data
    // Header fields of the root, which have to pass through writing and reading unchanged.
    root.timeDateStamp = 0x12345678;
    root.majorVersion = 4;

    const std::vector<uint8_t> section = pe::SerializeResourceTree(root, kSectionRva);
    ResourceNode parsed;
    std::string error;
    ASSERT_TRUE(Parse(section, parsed, error)) << error;
    EXPECT_EQ(pe_test::Dump(parsed), pe_test::Dump(root));
    EXPECT_EQ(parsed.timeDateStamp, 0x12345678u);
    EXPECT_EQ(parsed.majorVersion, 4u);

    // Serialising the parsed tree again gives the same bytes.
    EXPECT_EQ(pe::SerializeResourceTree(parsed, kSectionRva), section);
}

TEST(ResourceTree, SortsNamesFirstUpperCasedThenIdsAscending)
{
    ResourceNode root;
    // Added out of order, so the expected order can only come from sorting.
    for (const char* name : {"zeta", "_x", "Alpha", "b"}) {
        pe::SetResource(root, ResourceKey::Name(name), ResourceKey::Id(1), 0, {1});
    }
    for (uint32_t id : {24u, 3u, 14u})
        pe::SetResource(root, ResourceKey::Id(id), ResourceKey::Id(1), 0, {1});

    const std::vector<uint8_t> section = pe::SerializeResourceTree(root, kSectionRva);
    // Read from the raw root header, because the parser adds the two counts together and would not
    // notice a wrong split.
    EXPECT_EQ(pe::Read16(&section[12]), 4u);  // named entries
    EXPECT_EQ(pe::Read16(&section[14]), 3u);  // id entries
    ResourceNode parsed;
    std::string error;
    ASSERT_TRUE(Parse(section, parsed, error)) << error;
    // The parser keeps file order. Upper-cased, "B" and "ZETA" sort before
    // "_X" (0x5f); a lower-case comparison would put "_x" before "b".
    std::vector<std::string> order;
    for (const ResourceNode& child : parsed.children)
        order.push_back(child.key.Describe());
    EXPECT_EQ(order, (std::vector<std::string>{"\"Alpha\"", "\"b\"", "\"zeta\"", "\"_x\"", "#3",
                                               "#14", "#24"}));
}

TEST(ResourceTree, DataIsAlignedAndAddressedByRva)
{
    ResourceNode root;
    // Sizes 3, 5 and 1 are no multiples of 8, so padding is needed. Six directories take 160
    // bytes, the names end at 172, and the data entries fill 176 to 224. The named type comes
    // first: {9} lies at 224, {1, 2, 3} at 232 and {4, ..., 8} at 240, which gives RVAs 0x30E0,
    // 0x30E8 and 0x30F0.
    pe::SetResource(root, ResourceKey::Id(10), ResourceKey::Id(1), 0, {1, 2, 3});
    pe::SetResource(root, ResourceKey::Id(10), ResourceKey::Id(2), 0, {4, 5, 6, 7, 8});
    pe::SetResource(root, ResourceKey::Name("ODD"), ResourceKey::Name("N"), 0, {9});
    const std::vector<uint8_t> section = pe::SerializeResourceTree(root, kSectionRva);

    ResourceNode parsed;
    std::string error;
    size_t leaves = 0;
    pe::RvaReader checkingReader = [&](uint32_t rva, uint32_t size) -> const uint8_t* {
        EXPECT_EQ(rva % 8, 0u) << "resource data not 8-byte aligned";
        // Counts reader calls, which equals the number of leaves only because none of them is
        // empty.
        ++leaves;
        return ReaderFor(section)(rva, size);
    };
    ASSERT_TRUE(
        pe::ParseResourceTree(section.data(), section.size(), checkingReader, parsed, error))
        << error;
    EXPECT_EQ(leaves, 3u);
    EXPECT_EQ(pe_test::Dump(parsed), pe_test::Dump(root));
}

TEST(ResourceTree, SetResourceAddsAndReplaces)
{
    ResourceNode root = pe_test::StubResources();
    pe::SetResource(root, ResourceKey::Name("bin"), ResourceKey::Id(101), 0, {'o', 'l', 'd'});
    const size_t types = root.children.size();

    // Same type in another case, same name: the existing directories are used.
    pe::SetResource(root, ResourceKey::Name("BIN"), ResourceKey::Id(101), 1033, {'n', 'e', 'w'});
    EXPECT_EQ(root.children.size(), types);
    // Points into the tree. It stays valid over the next SetResource because that call finds its
    // whole path and adds no node.
    const ResourceNode* name =
        root.FindChild(ResourceKey::Name("Bin"))->FindChild(ResourceKey::Id(101));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->children.size(), 2u);  // languages 0 and 1033

    // Same language again: replaced, not added.
    pe::SetResource(root, ResourceKey::Name("BIN"), ResourceKey::Id(101), 1033, {'x'});
    EXPECT_EQ(name->children.size(), 2u);
    EXPECT_EQ(name->FindChild(ResourceKey::Id(1033))->data, std::vector<uint8_t>{'x'});

    // A new name under an existing id type.
    const size_t dialogs = root.FindChild(ResourceKey::Id(5))->children.size();
    // Names and ids can stand side by side in one directory.
    pe::SetResource(root, ResourceKey::Id(5), ResourceKey::Name("EXTRA"), 1033, {'e'});
    EXPECT_EQ(root.FindChild(ResourceKey::Id(5))->children.size(), dialogs + 1);
    EXPECT_EQ(root.children.size(), types);
}

TEST(ResourceTree, KeysMatchNamesWithoutRegardToCase)
{
    EXPECT_TRUE(ResourceKey::Name("bin").Matches(ResourceKey::Name("BIN")));
    // A common prefix is not a match; the lengths must agree too.
    EXPECT_FALSE(ResourceKey::Name("bin").Matches(ResourceKey::Name("bins")));
    // A name made of digits is not the id with that value.
    EXPECT_FALSE(ResourceKey::Name("101").Matches(ResourceKey::Id(101)));
    EXPECT_TRUE(ResourceKey::Id(101).Matches(ResourceKey::Id(101)));
    // Named keys come before ids, whatever their text or value.
    EXPECT_TRUE(pe::ResourceKeyLess(ResourceKey::Name("ZZ"), ResourceKey::Id(1)));
}

}  // namespace
