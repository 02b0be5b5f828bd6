#include "builder/pe/pe_resource_tree.h"

#include <algorithm>

#include "builder/pe/pe_image.h"
#include "shared/ascii_case.h"

namespace pe {

namespace {

// Set in an entry's first field, it marks the rest as the offset of a name string instead of an
// id; set in the second field, it marks a subdirectory instead of a data entry. The other 31 bits
// are an offset from the section's start.
constexpr uint32_t kHighBit = 0x80000000u;
constexpr size_t kDirectoryHeaderSize = 16;
constexpr size_t kEntrySize = 8;
constexpr size_t kDataEntrySize = 16;
constexpr size_t kItemAlignment = 8;
// Windows itself uses three levels; allow some slack but stop loops.
constexpr int kMaxDepth = 8;
// Counted over the whole tree. The depth limit alone is not enough: if every directory listed the
// same subdirectory many times, the parsed tree would multiply at each level.
constexpr size_t kMaxEntries = 1 << 20;

// Names compare with the ASCII range upper-cased, which is what matters for
// type and resource names in practice; other characters compare by code unit.
int CompareNames(const std::u16string& a, const std::u16string& b)
{
    // The common prefix decides first; if it is equal, the shorter name comes first, so "bin"
    // sorts before "bins".
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = AsciiUpper(a[i]), y = AsciiUpper(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Rounds up to a multiple of 8: 17 becomes 24, while 0 and 24 stay as they are.
size_t AlignSize(size_t v)
{
    return (v + kItemAlignment - 1) / kItemAlignment * kItemAlignment;
}

// State of one parse. It only refers to the caller's section, reader and error string. A method
// that returns false has set `error`, and the node it was filling may be left half done.
struct TreeParser {
    const uint8_t* section;
    size_t size;
    const RvaReader& readRva;
    std::string& error;
    size_t entries = 0;

    bool Fail(const std::string& why)
    {
        error = why;
        return false;
    }

    bool ReadName(uint32_t offset, std::u16string& name)
    {
        // The offset is compared with the size first, so that the subtraction cannot wrap around.
        // The other readers check in the same order.
        if (offset > size || size - offset < 2)
            return Fail("resource name outside the resource section");
        const uint16_t length = Read16(section + offset);
        // The length counts UTF-16 units, not bytes. In a 112-byte section a name at 96 has (112 -
        // 96 - 2) / 2 = 7 units of room.
        if ((size - offset - 2) / 2 < length)
            return Fail("resource name outside the resource section");
        name.resize(length);
        for (uint16_t i = 0; i < length; ++i)
            name[i] = static_cast<char16_t>(Read16(section + offset + 2 + 2 * i));
        return true;
    }

    bool ReadLeaf(uint32_t offset, ResourceNode& leaf)
    {
        if (offset > size || size - offset < kDataEntrySize)
            return Fail("resource data entry outside the resource section");
        // This is an RVA, unlike the other positions in the directory, so it goes through readRva
        // and not through `section`.
        const uint32_t rva = Read32(section + offset);
        const uint32_t length = Read32(section + offset + 4);
        leaf.isDirectory = false;
        leaf.codePage = Read32(section + offset + 8);
        // An empty resource is accepted without asking the reader, so its RVA is not checked.
        if (length == 0)
            return true;
        const uint8_t* bytes = readRva(rva, length);
        if (!bytes)
            return Fail("resource data " + leaf.key.Describe() + " lies outside the image");
        // Copied, so the tree does not depend on the file's buffer after parsing.
        leaf.data.assign(bytes, bytes + length);
        return true;
    }

    bool ReadDirectory(uint32_t offset, ResourceNode& dir, int depth)
    {
        // The root has depth 0, so nine nested directories pass and a tenth fails. A directory
        // that contains itself ends here.
        if (depth > kMaxDepth)
            return Fail("resource directory nested too deeply (loop?)");
        if (offset > size || size - offset < kDirectoryHeaderSize)
            return Fail("resource directory outside the resource section");
        const uint8_t* h = section + offset;
        dir.isDirectory = true;
        dir.characteristics = Read32(h);
        dir.timeDateStamp = Read32(h + 4);
        dir.majorVersion = Read16(h + 8);
        dir.minorVersion = Read16(h + 10);
        // Named and id entries are read as one run; the high bit of each entry, not these two
        // counts, decides which kind it is.
        const size_t count = size_t{Read16(h + 12)} + Read16(h + 14);
        // Dividing the room left avoids a product that could overflow: a 112-byte section has room
        // for (112 - 16) / 8 = 12 entries in a directory at offset 0.
        if ((size - offset - kDirectoryHeaderSize) / kEntrySize < count)
            return Fail("resource directory entries outside the resource section");
        entries += count;
        if (entries > kMaxEntries)
            return Fail("too many resource entries");
        // Sized once, after the limits were checked. Recursion adds only to a child's own list, so
        // the `child` reference below stays valid.
        dir.children.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = h + kDirectoryHeaderSize + kEntrySize * i;
            const uint32_t nameField = Read32(e), target = Read32(e + 4);
            ResourceNode& child = dir.children[i];
            if (nameField & kHighBit) {
                child.key.named = true;
                if (!ReadName(nameField & ~kHighBit, child.key.name))
                    return false;
            } else {
                child.key.id = nameField;
            }
            // The key is already filled in at this point; ReadLeaf uses it in its error message.
            const bool ok = (target & kHighBit)
                                ? ReadDirectory(target & ~kHighBit, child, depth + 1)
                                : ReadLeaf(target, child);
            if (!ok)
                return false;
        }
        return true;
    }
};

// The pointers lead into dir.children and are valid only while that vector is unchanged.
std::vector<const ResourceNode*> SortedChildren(const ResourceNode& dir)
{
    std::vector<const ResourceNode*> sorted;
    for (const ResourceNode& child : dir.children)
        sorted.push_back(&child);
    // A stable sort keeps children with equal keys in tree order, so duplicates too come out the
    // same way each time.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ResourceNode* a, const ResourceNode* b) {
                         return ResourceKeyLess(a->key, b->key);
                     });
    return sorted;
}

// Collects the tree's pieces in output order, so offsets can be assigned
// before anything is written. Loader order throughout, so that the bytes
// depend only on the tree's contents.
struct Layout {
    std::vector<const ResourceNode*> directories;  // breadth first
    std::vector<const ResourceNode*> leaves;
    std::vector<const ResourceNode*> named;  // nodes whose key is a name
    // Where each piece starts in the section, in the order of the lists above.
    std::vector<size_t> directoryOffset, nameOffset, entryOffset, dataOffset;
    size_t end = 0;

    void Collect(const ResourceNode& root)
    {
        directories.push_back(&root);
        // The list is its own queue: directories found here are appended and visited later in the
        // same loop. It is walked by index because push_back may move the elements.
        for (size_t i = 0; i < directories.size(); ++i) {
            for (const ResourceNode* child : SortedChildren(*directories[i])) {
                // Both directories and leaves can have names. Each named node gets a string of its
                // own, even if the same name occurs twice.
                if (child->key.named)
                    named.push_back(child);
                if (child->isDirectory) {
                    directories.push_back(child);
                } else {
                    leaves.push_back(child);
                }
            }
        }
    }

    // The directory tables, the names, the data entries, then the data.
    void PlacePieces()
    {
        for (const ResourceNode* dir : directories) {
            directoryOffset.push_back(end);
            end += kDirectoryHeaderSize + kEntrySize * dir->children.size();
        }
        for (const ResourceNode* node : named) {
            nameOffset.push_back(end);
            end += 2 + 2 * node->key.name.size();
        }
        end = AlignSize(end);
        for (size_t i = 0; i < leaves.size(); ++i) {
            entryOffset.push_back(end);
            end += kDataEntrySize;
        }
        for (const ResourceNode* leaf : leaves) {
            end = AlignSize(end);
            dataOffset.push_back(end);
            end += leaf->Bytes().size;
        }
    }

    static size_t IndexOf(const std::vector<const ResourceNode*>& list, const ResourceNode* node)
    {
        return static_cast<size_t>(std::find(list.begin(), list.end(), node) - list.begin());
    }

    // One directory table: its header, then an entry for each child in the
    // loader's order, pointing at the child's name, table or data entry.
    void WriteDirectory(size_t d, uint8_t* out) const
    {
        const ResourceNode& dir = *directories[d];
        uint8_t* h = out + directoryOffset[d];
        Write32(h, dir.characteristics);
        Write32(h + 4, dir.timeDateStamp);
        Write16(h + 8, dir.majorVersion);
        Write16(h + 10, dir.minorVersion);
        uint16_t namedCount = 0;
        for (const ResourceNode& child : dir.children)
            namedCount += child.key.named ? 1 : 0;
        Write16(h + 12, namedCount);
        Write16(h + 14, static_cast<uint16_t>(dir.children.size() - namedCount));
        uint8_t* e = h + kDirectoryHeaderSize;
        for (const ResourceNode* child : SortedChildren(dir)) {
            const uint32_t nameField =
                child->key.named
                    ? kHighBit | static_cast<uint32_t>(nameOffset[IndexOf(named, child)])
                    : child->key.id;
            const uint32_t target =
                child->isDirectory
                    ? kHighBit |
                          static_cast<uint32_t>(directoryOffset[IndexOf(directories, child)])
                    : static_cast<uint32_t>(entryOffset[IndexOf(leaves, child)]);
            Write32(e, nameField);
            Write32(e + 4, target);
            e += kEntrySize;
        }
    }

    // Everything before the first data: the tables, the names (a length and
    // UTF-16 units) and the data entries (an RVA, a size, a code page).
    std::vector<uint8_t> Head(uint32_t sectionRva) const
    {
        std::vector<uint8_t> out(leaves.empty() ? end : dataOffset[0], 0);
        for (size_t d = 0; d < directories.size(); ++d)
            WriteDirectory(d, out.data());
        for (size_t i = 0; i < named.size(); ++i) {
            const std::u16string& name = named[i]->key.name;
            uint8_t* p = out.data() + nameOffset[i];
            Write16(p, static_cast<uint16_t>(name.size()));
            for (size_t c = 0; c < name.size(); ++c)
                Write16(p + 2 + 2 * c, name[c]);
        }
        for (size_t i = 0; i < leaves.size(); ++i) {
            uint8_t* p = out.data() + entryOffset[i];
            Write32(p, sectionRva + static_cast<uint32_t>(dataOffset[i]));
            Write32(p + 4, static_cast<uint32_t>(leaves[i]->Bytes().size));
            Write32(p + 8, leaves[i]->codePage);
        }
        return out;
    }
};

}  // namespace

ResourceKey ResourceKey::Id(uint32_t id)
{
    ResourceKey key;
    key.id = id;
    return key;
}

ResourceKey ResourceKey::Name(const std::string& ascii)
{
    ResourceKey key;
    key.named = true;
    // Each char becomes one UTF-16 unit, which is right for ASCII text only.
    key.name.assign(ascii.begin(), ascii.end());
    return key;
}

bool ResourceKey::Matches(const ResourceKey& other) const
{
    if (named != other.named)
        return false;
    return named ? CompareNames(name, other.name) == 0 : id == other.id;
}

// Text for messages: #5 for an id, a quoted name otherwise. Characters outside printable ASCII
// become '?', so different names can look alike.
std::string ResourceKey::Describe() const
{
    if (!named)
        return "#" + std::to_string(id);
    std::string text;
    for (char16_t c : name)
        text += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    return "\"" + text + "\"";
}

bool ResourceKeyLess(const ResourceKey& a, const ResourceKey& b)
{
    if (a.named != b.named)
        return a.named;
    return a.named ? CompareNames(a.name, b.name) < 0 : a.id < b.id;
}

ResourceNode* ResourceNode::FindChild(const ResourceKey& key)
{
    // A linear search in tree order; with duplicate keys the first one wins.
    for (ResourceNode& child : children) {
        if (child.key.Matches(key))
            return &child;
    }
    return nullptr;
}

const ResourceNode* ResourceNode::FindChild(const ResourceKey& key) const
{
    return const_cast<ResourceNode*>(this)->FindChild(key);
}

// The returned reference points into `children` and can dangle once another child is added to this
// node.
ResourceNode& ResourceNode::ChildDirectory(const ResourceKey& key)
{
    if (ResourceNode* found = FindChild(key)) {
        // A leaf where a directory belongs is malformed; it becomes a directory.
        if (!found->isDirectory) {
            found->isDirectory = true;
            found->data.clear();
            found->borrowed = ByteSpan{};
        }
        return *found;
    }
    ResourceNode child;
    child.key = key;
    children.push_back(child);
    return children.back();
}

bool ParseResourceTree(const uint8_t* section, size_t sectionSize, const RvaReader& readRva,
                       ResourceNode& root, std::string& error)
{
    // Drops whatever the caller's node held. After a failure the root may hold part of the tree.
    root = ResourceNode{};
    TreeParser parser{section, sectionSize, readRva, error};
    return parser.ReadDirectory(0, root, 0);
}

void LayOutResourceTree(const ResourceNode& root, uint32_t sectionRva, BytePieces& pieces)
{
    Layout layout;
    layout.Collect(root);
    layout.PlacePieces();
    // The head is made here; the data follows as it is, borrowed where the
    // leaf borrows.
    const std::vector<uint8_t> head = layout.Head(sectionRva);
    const uint64_t sectionStart = pieces.Size();
    pieces.Append(head.data(), head.size());
    for (size_t i = 0; i < layout.leaves.size(); ++i) {
        pieces.AppendZeros(size_t(sectionStart + layout.dataOffset[i] - pieces.Size()));
        const ResourceNode& leaf = *layout.leaves[i];
        if (leaf.borrowed.bytes)
            pieces.Borrow(leaf.borrowed);
        else
            pieces.Append(leaf.data.data(), leaf.data.size());
    }
}

std::vector<uint8_t> SerializeResourceTree(const ResourceNode& root, uint32_t sectionRva)
{
    BytePieces section;
    LayOutResourceTree(root, sectionRva, section);
    return section.Join();
}

namespace {

// Walks or creates the path, then turns the last node into a leaf. A leaf already there loses its
// bytes but keeps its code page; a new one has code page 0.
ResourceNode& EmptyLeaf(ResourceNode& root, const ResourceKey& type, const ResourceKey& name,
                        uint32_t language)
{
    ResourceNode& leaf =
        root.ChildDirectory(type).ChildDirectory(name).ChildDirectory(ResourceKey::Id(language));
    leaf.isDirectory = false;
    leaf.children.clear();
    leaf.data.clear();
    // Must be cleared as well: Bytes() prefers `borrowed`, so an old span would hide data set
    // later.
    leaf.borrowed = ByteSpan{};
    return leaf;
}

}  // namespace

void SetResource(ResourceNode& root, const ResourceKey& type, const ResourceKey& name,
                 uint32_t language, std::vector<uint8_t> bytes)
{
    EmptyLeaf(root, type, name, language).data = std::move(bytes);
}

void SetBorrowedResource(ResourceNode& root, const ResourceKey& type, const ResourceKey& name,
                         uint32_t language, ByteSpan bytes)
{
    EmptyLeaf(root, type, name, language).borrowed = bytes;
}

}  // namespace pe
