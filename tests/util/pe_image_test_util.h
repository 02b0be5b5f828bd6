// Test fixture: builds small but well-formed PE32 / PE32+ images in memory,
// laid out the way mingw's linker does (headers in 0x400 bytes, file
// alignment 0x200, section alignment 0x1000, sections back to back).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/pe/pe_image.h"
#include "builder/pe/pe_resource_tree.h"

namespace pe_test {

// Bytes that look random and are the same for the same size and seed: a
// package or section body that compresses to nothing useful.
inline std::vector<uint8_t> SeededBytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

struct TestSection {
    std::string name;
    std::vector<uint8_t> data;
    uint32_t characteristics = 0x40000040;
    bool holdsResources = false;  // data directory 2 points here; data is laid out from `resources`
};

struct TestImageOptions {
    bool is64 = true;
    bool executable = true;
    uint32_t sizeOfHeaders = 0x400;
    uint32_t certificateSize = 0;       // non-zero: a security directory entry
    std::vector<uint8_t> overlay;       // bytes after the last section
    bool symbolTableInOverlay = false;  // PointerToSymbolTable -> overlay start
    bool debugDataInOverlay = false;    // a debug directory in the first section -> overlay start
};

constexpr uint32_t kDebugDirectoryOffset = 0x100;  // within the first section

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;

inline std::vector<uint8_t> MakeTestImage(std::vector<TestSection> sections,
                                          const TestImageOptions& o,
                                          const pe::ResourceNode& resources = pe::ResourceNode{})
{
    using pe::AlignUp;
    using pe::Write16;
    using pe::Write32;
    const uint32_t peOffset = 0x80;
    const uint16_t optionalSize = o.is64 ? 240 : 224;
    const uint32_t optionalOffset = peOffset + 24;
    const uint32_t tableOffset = optionalOffset + optionalSize;

    // Assign addresses first: the resource layout depends on its section's RVA.
    std::vector<uint32_t> rva(sections.size()), raw(sections.size());
    uint32_t nextRva = kSectionAlignment, nextRaw = AlignUp(o.sizeOfHeaders, kFileAlignment);
    uint32_t resourceRva = 0, resourceSize = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        rva[i] = nextRva;
        raw[i] = nextRaw;
        if (sections[i].holdsResources) {
            sections[i].data = pe::SerializeResourceTree(resources, rva[i]);
            resourceRva = rva[i];
            resourceSize = static_cast<uint32_t>(sections[i].data.size());
        }
        const uint32_t size = static_cast<uint32_t>(sections[i].data.size());
        nextRva += AlignUp(size == 0 ? 1 : size, kSectionAlignment);
        nextRaw += AlignUp(size, kFileAlignment);
    }

    std::vector<uint8_t> f(nextRaw, 0);
    f[0] = 'M';
    f[1] = 'Z';
    Write32(&f[0x3c], peOffset);
    std::copy_n("PE\0\0", 4, f.begin() + peOffset);
    uint8_t* coff = &f[peOffset + 4];
    Write16(coff, o.is64 ? 0x8664 : 0x14c);
    Write16(coff + 2, static_cast<uint16_t>(sections.size()));
    if (o.symbolTableInOverlay)
        Write32(coff + 8, nextRaw);
    Write16(coff + 16, optionalSize);
    Write16(coff + 18, o.executable ? 0x0022 : 0x0020);
    uint8_t* opt = &f[optionalOffset];
    Write16(opt, o.is64 ? pe::kMagicPe32Plus : pe::kMagicPe32);
    Write32(opt + 16, kSectionAlignment);  // entry point: start of the first section
    Write32(opt + 32, kSectionAlignment);
    Write32(opt + 36, kFileAlignment);
    Write32(opt + 56, nextRva);
    Write32(opt + 60, o.sizeOfHeaders);
    Write16(opt + 68, 3);  // console
    const uint32_t dirCountOffset = o.is64 ? 108 : 92;
    Write32(opt + dirCountOffset, 16);
    uint8_t* dirs = opt + dirCountOffset + 4;
    Write32(dirs + 8 * pe::kDirResource, resourceRva);
    Write32(dirs + 8 * pe::kDirResource + 4, resourceSize);
    if (o.debugDataInOverlay) {
        Write32(dirs + 8 * 6, rva[0] + kDebugDirectoryOffset);
        Write32(dirs + 8 * 6 + 4, 28);
        Write32(&sections[0].data[kDebugDirectoryOffset + 16], 2);  // CodeView
        Write32(&sections[0].data[kDebugDirectoryOffset + 20],
                static_cast<uint32_t>(o.overlay.size()));
        Write32(&sections[0].data[kDebugDirectoryOffset + 24], nextRaw);
    }
    if (o.certificateSize != 0) {
        Write32(dirs + 8 * pe::kDirSecurity, nextRaw);
        Write32(dirs + 8 * pe::kDirSecurity + 4, o.certificateSize);
    }
    uint32_t initialized = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        const TestSection& s = sections[i];
        uint8_t* h = &f[tableOffset + 40 * i];
        std::copy_n(s.name.begin(), std::min<size_t>(s.name.size(), 8), h);
        Write32(h + 8, static_cast<uint32_t>(s.data.size()));
        Write32(h + 12, rva[i]);
        Write32(h + 16, AlignUp(static_cast<uint32_t>(s.data.size()), kFileAlignment));
        Write32(h + 20, s.data.empty() ? 0 : raw[i]);
        Write32(h + 36, s.characteristics);
        std::copy(s.data.begin(), s.data.end(), f.begin() + raw[i]);
        if (s.characteristics & pe::kScnInitializedData)
            initialized += AlignUp(static_cast<uint32_t>(s.data.size()), kFileAlignment);
    }
    Write32(opt + 8, initialized);
    f.insert(f.end(), o.overlay.begin(), o.overlay.end());
    Write32(&f[optionalOffset + 64], pe::ComputeChecksum(f, optionalOffset + 64));
    return f;
}

// A tree with the kinds of resources a setup stub carries, plus a named
// type and a named entry.
// The resources of an installer stub that reads the block formats
// `formats` (RCDATA 106), as the shipped ones do; none: a stub made before
// the second format.
// A manifest that asks for an administrator's rights, and the same as a
// setup for the current user only gets it: the level changed, blanks in
// place of the rest.
inline const std::string kAdminManifest =
    "<assembly><requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"
    "</assembly>";
inline const std::string kInvokerManifest =
    "<assembly><requestedExecutionLevel level=\"asInvoker\"            uiAccess=\"false\"/>"
    "</assembly>";

inline pe::ResourceNode StubResources(const char* formats = "12W")
{
    pe::ResourceNode root;
    if (formats)
        pe::SetResource(root, pe::ResourceKey::Id(10), pe::ResourceKey::Id(106), 1033,
                        std::vector<uint8_t>(formats, formats + strlen(formats)));
    pe::SetResource(root, pe::ResourceKey::Id(14), pe::ResourceKey::Id(102), 1033,
                    {1, 2, 3});  // icon group
    pe::SetResource(root, pe::ResourceKey::Id(3), pe::ResourceKey::Id(1), 1033,
                    std::vector<uint8_t>(40, 7));  // icon
    for (uint32_t dialog : {103u, 104u, 105u})     // the installer's three step dialogs
        pe::SetResource(root, pe::ResourceKey::Id(5), pe::ResourceKey::Id(dialog), 1033,
                        {'d', 'l', 'g'});
    pe::SetResource(root, pe::ResourceKey::Id(24), pe::ResourceKey::Id(1), 1033,
                    {'<', 'x', '/', '>'});  // manifest
    pe::SetResource(root, pe::ResourceKey::Name("PROBE"), pe::ResourceKey::Name("NOTE"), 0, {'n'});
    return root;
}

// Text picture of a tree, children in loader order, for readable comparisons.
inline std::string Dump(const pe::ResourceNode& node, int depth = 0)
{
    std::string text = std::string(2 * depth, ' ') + node.key.Describe();
    if (!node.isDirectory) {
        uint32_t sum = 0;
        for (uint8_t b : node.data)
            sum = sum * 31 + b;
        return text + " = " + std::to_string(node.data.size()) + " bytes, sum " +
               std::to_string(sum) + "\n";
    }
    text += "\n";
    std::vector<const pe::ResourceNode*> sorted;
    for (const pe::ResourceNode& child : node.children)
        sorted.push_back(&child);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const pe::ResourceNode* a, const pe::ResourceNode* b) {
                         return pe::ResourceKeyLess(a->key, b->key);
                     });
    for (const pe::ResourceNode* child : sorted)
        text += Dump(*child, depth + 1);
    return text;
}

inline TestSection Code()
{
    return {".text", std::vector<uint8_t>(0x300, 0xc3), 0x60000020, false};
}
inline TestSection Resources()
{
    return {".rsrc", {}, 0x40000040, true};
}
inline TestSection Relocations()
{
    return {".reloc", std::vector<uint8_t>(0x20, 0), 0x42000040, false};
}

// A Windows program of the given kind whose code section holds `body`: an
// uninstaller or stub for the builder's checks of architecture.
inline std::vector<uint8_t> TestProgram(bool is64, std::vector<uint8_t> body = {0xc3})
{
    TestImageOptions o;
    o.is64 = is64;
    return MakeTestImage({TestSection{".text", std::move(body), 0x60000020, false}}, o);
}

// The stub of a 32-bit (x86) or 64-bit (x64) setup.
inline std::vector<uint8_t> TestStubImage(bool is64)
{
    TestImageOptions o;
    o.is64 = is64;
    return MakeTestImage({Code(), Resources()}, o, StubResources());
}

}  // namespace pe_test
