// The resource directory of a PE image as a tree (types -> names -> languages
// -> data), read from and written back to the binary layout the loader uses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "builder/sys/byte_pieces.h"

namespace pe {

// A directory entry is known either by a 16-bit-style integer id or by a
// UTF-16 name (e.g. the resource type "BIN").
struct ResourceKey {
    bool named = false;
    uint32_t id = 0;
    std::u16string name;

    static ResourceKey Id(uint32_t id);
    static ResourceKey Name(const std::string& ascii);
    // Windows looks names up without regard to case.
    bool Matches(const ResourceKey& other) const;
    std::string Describe() const;
};

// Orders entries the way the loader's binary search expects: named entries
// first, by upper-cased name; then ids ascending.
bool ResourceKeyLess(const ResourceKey& a, const ResourceKey& b);

struct ResourceNode {
    ResourceKey key;
    bool isDirectory = true;
    // Directory header fields, kept as they were.
    uint32_t characteristics = 0;
    uint32_t timeDateStamp = 0;
    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;
    std::vector<ResourceNode> children;  // directories only
    // Leaves only: their bytes are `data`, or `borrowed` when it points
    // somewhere (a large resource that is written out without a copy).
    std::vector<uint8_t> data;
    ByteSpan borrowed;
    uint32_t codePage = 0;

    ByteSpan Bytes() const
    {
        return borrowed.bytes ? borrowed : ByteSpan{data.data(), data.size()};
    }

    ResourceNode* FindChild(const ResourceKey& key);
    const ResourceNode* FindChild(const ResourceKey& key) const;
    // Finds the child with this key or adds an empty directory for it.
    ResourceNode& ChildDirectory(const ResourceKey& key);
};

// Resolves `size` bytes at an image RVA (resource data entries hold RVAs,
// which need not point into the resource section), or returns nullptr.
using RvaReader = std::function<const uint8_t*(uint32_t rva, uint32_t size)>;

// Parses the directory that starts at `section[0]`. Offsets inside the
// directory are relative to that start. Rejects loops, overlong nesting and
// anything that points outside the section.
bool ParseResourceTree(const uint8_t* section, size_t sectionSize, const RvaReader& readRva,
                       ResourceNode& root, std::string& error);

// Lays the tree out for a section that will be mapped at `sectionRva`:
// directory tables, name strings, data entries, then the data, each item
// aligned to 8 bytes. Entries are sorted as the loader expects. Appends the
// section to `out` (which may end anywhere: alignment counts from the
// section's start); borrowed leaf bytes stay borrowed.
void LayOutResourceTree(const ResourceNode& root, uint32_t sectionRva, BytePieces& out);
// The same section in one buffer.
std::vector<uint8_t> SerializeResourceTree(const ResourceNode& root, uint32_t sectionRva);

// Sets the leaf type/name/language to `bytes`, adding the path as needed.
void SetResource(ResourceNode& root, const ResourceKey& type, const ResourceKey& name,
                 uint32_t language, std::vector<uint8_t> bytes);
// The same without a copy: the leaf points at `bytes`, which the caller
// keeps alive and unchanged until the tree is laid out.
void SetBorrowedResource(ResourceNode& root, const ResourceKey& type, const ResourceKey& name,
                         uint32_t language, ByteSpan bytes);

}  // namespace pe
