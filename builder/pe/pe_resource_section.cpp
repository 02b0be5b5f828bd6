#include "builder/pe/pe_resource_section.h"

#include <algorithm>
#include <cstring>

namespace pe {

namespace {

bool Fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

// The section that holds the resources and may be rewritten where it is: it
// starts with the resource directory, is last both in memory and in the
// file, and is named like a resource section (so we never clobber a merged
// section that also holds other data).
const Section* ResizableResourceSection(const Image& image)
{
    const DataDirectory dir = image.Directory(kDirResource);
    if (dir.rva == 0 || dir.size == 0)
        return nullptr;
    const Section* s = image.SectionForRva(dir.rva);
    if (!s || s->virtualAddress != dir.rva || s->name != ".rsrc" || s->rawSize == 0)
        return nullptr;
    if (s->virtualAddress + s->MappedSize() != image.EndOfVirtualImage())
        return nullptr;
    if (s->rawPointer + s->rawSize != image.EndOfSectionData())
        return nullptr;
    for (const Section& other : image.sections) {
        if (&other != s && other.virtualAddress >= s->virtualAddress)
            return nullptr;
    }
    return s;
}

// Room for one more 40-byte section header: inside the headers, before the
// first section's data, and not overwriting anything (bound imports and the
// like sometimes live there).
bool HasRoomForSectionHeader(const std::vector<uint8_t>& file, const Image& image, size_t offset)
{
    size_t limit = image.sizeOfHeaders;
    for (const Section& s : image.sections) {
        if (s.rawSize != 0)
            limit = std::min<size_t>(limit, s.rawPointer);
    }
    if (offset + kSectionHeaderSize > limit || offset + kSectionHeaderSize > file.size())
        return false;
    return std::all_of(file.begin() + offset, file.begin() + offset + kSectionHeaderSize,
                       [](uint8_t b) { return b == 0; });
}

void WriteSectionHeader(uint8_t* h, const Section& s)
{
    std::memset(h, 0, kSectionHeaderSize);
    std::memcpy(h, s.name.data(), std::min<size_t>(s.name.size(), 8));
    Write32(h + 8, s.virtualSize);
    Write32(h + 12, s.virtualAddress);
    Write32(h + 16, s.rawSize);
    Write32(h + 20, s.rawPointer);
    Write32(h + 36, s.characteristics);
}

constexpr uint32_t kDirDebug = 6;
constexpr uint32_t kDebugEntrySize = 28;
constexpr uint32_t kPageSize = 4096;

// Debug directory entries address their data by file offset as well as by
// RVA; data in the overlay moves from oldEnd to newEnd. Entries inside the
// rewritten part of the file (from `rewrittenFrom` on) are left alone.
void MoveOverlayDebugData(const std::vector<uint8_t>& file, const Image& image, uint32_t oldEnd,
                          uint32_t newEnd, uint32_t rewrittenFrom, uint8_t* out)
{
    const DataDirectory dir = image.Directory(kDirDebug);
    const uint8_t* entries = BytesAtRva(file, image, dir.rva, dir.size);
    if (dir.rva == 0 || !entries)
        return;
    const size_t offset = static_cast<size_t>(entries - file.data());
    if (offset + dir.size > rewrittenFrom)
        return;
    for (uint32_t i = 0; i + kDebugEntrySize <= dir.size; i += kDebugEntrySize) {
        uint8_t* pointer = out + offset + i + 24;
        const uint32_t raw = Read32(pointer);
        if (raw >= oldEnd)
            Write32(pointer, raw - oldEnd + newEnd);
    }
}

}  // namespace

bool ReadResourceTree(const std::vector<uint8_t>& file, const Image& image, ResourceNode& root,
                      std::string& error)
{
    root = ResourceNode{};
    const DataDirectory dir = image.Directory(kDirResource);
    if (dir.rva == 0 || dir.size == 0)
        return true;
    const Section* s = image.SectionForRva(dir.rva);
    const uint32_t offset = s ? dir.rva - s->virtualAddress : 0;
    if (!s || offset >= s->rawSize)
        return Fail(error, "resource directory lies outside the image's sections");
    RvaReader readRva = [&](uint32_t rva, uint32_t size) {
        return BytesAtRva(file, image, rva, size);
    };
    if (!ParseResourceTree(file.data() + s->rawPointer + offset, s->rawSize - offset, readRva, root,
                           error)) {
        error = "damaged resource directory: " + error;
        return false;
    }
    return true;
}

namespace {

// Why the program's resources cannot be rewritten, if they cannot.
bool CheckRewritable(const std::vector<uint8_t>& file, const Image& image, const Section* inPlace,
                     size_t newHeaderOffset, std::string& error)
{
    if (image.Directory(kDirSecurity).size != 0) {
        return Fail(error,
                    "is signed (has a certificate table); embedding would break the signature - "
                    "embed into the unsigned program and sign the result");
    }
    if (image.directories.size() <= kDirResource)
        return Fail(error, "has no resource directory entry in its headers");
    if (!inPlace && image.sections.size() >= 0xffff)
        return Fail(error, "has too many sections to add one");
    if (!inPlace && !HasRoomForSectionHeader(file, image, newHeaderOffset)) {
        return Fail(
            error,
            "has no room for another section header and its resource section is not the last one");
    }
    return true;
}

// Where the resource section goes, in memory and in the file: in place of
// the last one, or after everything.
bool PlaceSection(const Image& image, const Section* inPlace, uint32_t oldEnd, Section& rsrc,
                  std::string& error)
{
    rsrc.name = ".rsrc";
    rsrc.characteristics = kScnInitializedData | kScnMemRead;
    rsrc.virtualAddress = inPlace ? inPlace->virtualAddress
                                  : AlignUp(image.EndOfVirtualImage(), image.sectionAlignment);
    const uint32_t sectionStart =
        inPlace ? inPlace->rawPointer : AlignUp(oldEnd, image.fileAlignment);
    // The section starts on a page boundary in the file too, so that a loader
    // can map the package straight from the file (Wine reads a section whose
    // file offset is not page-aligned into fresh memory instead: a second
    // pass over the whole package before the setup starts).
    rsrc.rawPointer = AlignUp(sectionStart, std::max<uint32_t>(image.fileAlignment, kPageSize));
    // The headers are patched in the copy of what lies before the section;
    // a (damaged) section that starts inside them cannot be rewritten.
    const size_t headersEnd =
        image.sectionTableOffset + kSectionHeaderSize * (image.sections.size() + (inPlace ? 0 : 1));
    if (headersEnd > sectionStart)
        return Fail(error, "has a resource section that overlaps its headers");
    return true;
}

// Points the headers (in `head`, the copy of what lies before the new
// section) at the new section and at whatever moved with it.
void PatchHeaders(const std::vector<uint8_t>& file, const Image& image, const Section* inPlace,
                  const Section& rsrc, size_t newHeaderOffset, uint32_t oldEnd, uint8_t* head)
{
    const uint32_t newEnd = rsrc.rawPointer + rsrc.rawSize;
    uint8_t* coff = head + image.coffOffset;
    uint8_t* opt = head + image.optionalOffset;
    if (inPlace) {
        WriteSectionHeader(head + inPlace->headerOffset, rsrc);
    } else {
        // Tools find resources by section name: the old section stays mapped but
        // must not be mistaken for the new one.
        for (const Section& s : image.sections) {
            if (s.name == ".rsrc")
                std::memcpy(head + s.headerOffset, ".oldrsrc", 8);
        }
        WriteSectionHeader(head + newHeaderOffset, rsrc);
        Write16(coff + 2, static_cast<uint16_t>(image.sections.size() + 1));
    }
    // A COFF symbol table or debug data in the overlay moves with it.
    if (image.pointerToSymbolTable != 0 && image.pointerToSymbolTable >= oldEnd) {
        Write32(coff + 8, image.pointerToSymbolTable - oldEnd + newEnd);
    }
    MoveOverlayDebugData(file, image, oldEnd, newEnd, inPlace ? inPlace->rawPointer : oldEnd, head);
    const uint32_t droppedRaw = inPlace ? inPlace->rawSize : 0;
    const uint32_t initialized =
        image.sizeOfInitializedData >= droppedRaw ? image.sizeOfInitializedData - droppedRaw : 0;
    Write32(opt + 8, initialized + rsrc.rawSize);
    uint32_t virtualEnd = rsrc.virtualAddress + rsrc.virtualSize;
    for (const Section& s : image.sections) {
        if (&s != inPlace)
            virtualEnd = std::max(virtualEnd, s.virtualAddress + s.MappedSize());
    }
    Write32(opt + 56, AlignUp(virtualEnd, image.sectionAlignment));
    uint8_t* resourceDir = head + image.dataDirectoryOffset + 8 * kDirResource;
    Write32(resourceDir, rsrc.virtualAddress);
    Write32(resourceDir + 4, rsrc.virtualSize);
}

}  // namespace

bool WriteWithResources(const std::vector<uint8_t>& file, const Image& image,
                        const ResourceNode& root, BytePieces& out, std::string& error)
{
    out = BytePieces{};
    const Section* inPlace = ResizableResourceSection(image);
    const uint32_t oldEnd = std::max<uint32_t>(image.EndOfSectionData(), image.sizeOfHeaders);
    const size_t newHeaderOffset =
        image.sectionTableOffset + kSectionHeaderSize * image.sections.size();
    Section rsrc;
    if (!CheckRewritable(file, image, inPlace, newHeaderOffset, error) ||
        !PlaceSection(image, inPlace, oldEnd, rsrc, error))
        return false;

    BytePieces section;
    LayOutResourceTree(root, rsrc.virtualAddress, section);
    const uint64_t alignedData =
        (section.Size() + image.fileAlignment - 1) / image.fileAlignment * image.fileAlignment;
    const uint64_t imageEnd =
        uint64_t{rsrc.virtualAddress} + section.Size() + image.sectionAlignment;
    if (rsrc.rawPointer + alignedData > 0x7fffffffu || imageEnd > 0x7fffffffu) {
        return Fail(error, "would grow beyond 2 GB");
    }
    rsrc.virtualSize = static_cast<uint32_t>(section.Size());
    rsrc.rawSize = static_cast<uint32_t>(alignedData);
    const uint32_t newEnd = rsrc.rawPointer + rsrc.rawSize;

    // Headers and sections, then the new section, then the overlay. What
    // comes before the new section is one owned piece: the headers are
    // patched in it below.
    out.Append(file.data(), std::min<size_t>(inPlace ? inPlace->rawPointer : oldEnd, file.size()));
    out.AppendZeros(size_t(rsrc.rawPointer - out.Size()));
    out.Append(section);
    out.AppendZeros(size_t(newEnd - out.Size()));
    if (file.size() > oldEnd)
        out.Append(file.data() + oldEnd, file.size() - oldEnd);

    uint8_t* const head = out.OwnedAt(0, rsrc.rawPointer);
    PatchHeaders(file, image, inPlace, rsrc, newHeaderOffset, oldEnd, head);
    Write32(head + image.checksumOffset, ComputeChecksum(out.Spans(), image.checksumOffset));
    return true;
}

}  // namespace pe
