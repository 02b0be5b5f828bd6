#include "builder/pe/pe_image.h"

#include <algorithm>
#include <cstring>

namespace pe {

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Read32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Write16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Write32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t AlignUp(uint32_t v, uint32_t alignment)
{
    if (alignment == 0)
        return v;
    // Dividing instead of masking also serves alignments that are no power of two: 0x1234 to 0x200
    // gives 0x1433 / 0x200 = 0xa, so 0x1400. The sum is 32 bits wide, so v may be at most 2^32 -
    // alignment.
    return (v + alignment - 1) / alignment * alignment;
}

uint32_t Image::EndOfSectionData() const
{
    uint32_t end = 0;
    for (const Section& s : sections) {
        // Sections without file data are skipped because ParseImage leaves their rawPointer
        // unchecked.
        if (s.rawSize != 0 && s.rawPointer + s.rawSize > end)
            end = s.rawPointer + s.rawSize;
    }
    return end;
}

uint32_t Image::EndOfVirtualImage() const
{
    uint32_t end = 0;
    for (const Section& s : sections) {
        // The table need not be in address order, hence the maximum. ParseImage has refused
        // sections whose end exceeds 32 bits, so this sum cannot wrap.
        if (s.virtualAddress + s.MappedSize() > end)
            end = s.virtualAddress + s.MappedSize();
    }
    return end;
}

const Section* Image::SectionForRva(uint32_t rva) const
{
    for (const Section& s : sections) {
        if (s.ContainsRva(rva))
            return &s;
    }
    return nullptr;
}

namespace {

bool Fail(std::string& error, const char* why)
{
    error = why;
    return false;
}

bool IsPowerOfTwo(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// The DOS header's way to the PE signature, and the COFF header.
bool ParseCoffHeader(const std::vector<uint8_t>& file, Image& image, uint16_t& sectionCount,
                     uint16_t& optionalSize, std::string& error)
{
    const size_t n = file.size();
    if (n < 0x40 || file[0] != 'M' || file[1] != 'Z')
        return Fail(error, "not a Windows program (no MZ header)");
    image.peOffset = Read32(&file[0x3c]);
    if (image.peOffset > n || n - image.peOffset < 4 + 20 ||
        std::memcmp(&file[image.peOffset], "PE\0\0", 4) != 0) {
        return Fail(error, "not a PE image (no PE signature)");
    }
    image.coffOffset = image.peOffset + 4;
    const uint8_t* coff = &file[image.coffOffset];
    image.machine = Read16(coff);
    sectionCount = Read16(coff + 2);
    image.pointerToSymbolTable = Read32(coff + 8);
    optionalSize = Read16(coff + 16);
    image.characteristics = Read16(coff + 18);
    if ((image.characteristics & 0x0002) == 0)
        return Fail(error, "not an executable image (object file?)");
    return true;
}

// PE32 or PE32+: the fields the builder uses and the data directories.
bool ParseOptionalHeader(const std::vector<uint8_t>& file, Image& image, uint16_t optionalSize,
                         std::string& error)
{
    image.optionalOffset = image.coffOffset + 20;
    if (optionalSize < 2 || file.size() - image.optionalOffset < optionalSize)
        return Fail(error, "truncated optional header");
    const uint8_t* opt = &file[image.optionalOffset];
    const uint16_t magic = Read16(opt);
    if (magic != kMagicPe32 && magic != kMagicPe32Plus)
        return Fail(error, "unknown optional header kind (neither PE32 nor PE32+)");
    image.is64 = magic == kMagicPe32Plus;
    const size_t dirCountOffset = image.is64 ? 108 : 92;
    if (optionalSize < dirCountOffset + 4)
        return Fail(error, "truncated optional header");
    image.sizeOfInitializedData = Read32(opt + 8);
    image.sectionAlignment = Read32(opt + 32);
    image.fileAlignment = Read32(opt + 36);
    image.sizeOfImage = Read32(opt + 56);
    image.sizeOfHeaders = Read32(opt + 60);
    image.checksumOffset = image.optionalOffset + 64;
    if (!IsPowerOfTwo(image.fileAlignment) || !IsPowerOfTwo(image.sectionAlignment)) {
        return Fail(error, "invalid section or file alignment");
    }
    const uint32_t dirCount = Read32(opt + dirCountOffset);
    image.dataDirectoryOffset = image.optionalOffset + dirCountOffset + 4;
    const size_t dirRoom = (optionalSize - dirCountOffset - 4) / 8;
    if (dirCount > dirRoom)
        return Fail(error, "data directories overrun the optional header");
    for (uint32_t i = 0; i < dirCount; ++i) {
        const uint8_t* d = &file[image.dataDirectoryOffset + 8 * i];
        image.directories.push_back({Read32(d), Read32(d + 4)});
    }
    return true;
}

// The section table, each section's data inside the file.
bool ParseSections(const std::vector<uint8_t>& file, Image& image, uint16_t sectionCount,
                   uint16_t optionalSize, std::string& error)
{
    const size_t n = file.size();
    image.sectionTableOffset = image.optionalOffset + optionalSize;
    if ((n - image.sectionTableOffset) / kSectionHeaderSize < sectionCount)
        return Fail(error, "truncated section table");
    for (uint16_t i = 0; i < sectionCount; ++i) {
        Section s;
        s.headerOffset = image.sectionTableOffset + kSectionHeaderSize * i;
        const uint8_t* h = &file[s.headerOffset];
        s.name.assign(reinterpret_cast<const char*>(h),
                      strnlen(reinterpret_cast<const char*>(h), 8));
        s.virtualSize = Read32(h + 8);
        s.virtualAddress = Read32(h + 12);
        s.rawSize = Read32(h + 16);
        s.rawPointer = Read32(h + 20);
        s.characteristics = Read32(h + 36);
        if (s.rawSize != 0 && (s.rawPointer > n || n - s.rawPointer < s.rawSize)) {
            return Fail(error, "section data lies beyond the end of the file (truncated?)");
        }
        if (uint64_t{s.virtualAddress} + s.MappedSize() > 0xffffffffu)
            return Fail(error, "section beyond the 4 GB address space");
        image.sections.push_back(s);
    }
    return true;
}

}  // namespace

bool ParseImage(const std::vector<uint8_t>& file, Image& image, std::string& error)
{
    image = Image{};
    uint16_t sectionCount = 0, optionalSize = 0;
    return ParseCoffHeader(file, image, sectionCount, optionalSize, error) &&
           ParseOptionalHeader(file, image, optionalSize, error) &&
           ParseSections(file, image, sectionCount, optionalSize, error);
}

const uint8_t* BytesAtRva(const std::vector<uint8_t>& file, const Image& image, uint32_t rva,
                          uint32_t size)
{
    const Section* s = image.SectionForRva(rva);
    if (!s)
        return nullptr;
    const uint32_t offset = rva - s->virtualAddress;
    // A section can be larger in memory than in the file. With rawSize 0x200, 0x10 bytes at offset
    // 0x1f0 are found, but 0x11 give nullptr.
    if (offset > s->rawSize || s->rawSize - offset < size)
        return nullptr;
    return file.data() + s->rawPointer + offset;
}

uint32_t ComputeChecksum(const std::vector<uint8_t>& file, size_t checksumOffset)
{
    return ComputeChecksum(std::vector<ByteSpan>{{file.data(), file.size()}}, checksumOffset);
}

uint32_t ComputeChecksum(const std::vector<ByteSpan>& file, size_t checksumOffset)
{
    // Summing everything and folding once equals folding after every add:
    // both keep the sum's value modulo 0xffff in the range 1..0xffff.
    // Words start at even file offsets, wherever the pieces break.
    uint64_t sum = 0, offset = 0;
    for (const ByteSpan& piece : file) {
        const uint8_t* p = piece.bytes;
        const uint8_t* end = p + piece.size;
        // The checksum field itself counts as zero.
        const uint64_t fieldFrom = std::max<uint64_t>(offset, checksumOffset);
        const uint64_t fieldTo = std::min<uint64_t>(offset + piece.size, checksumOffset + 4);
        // Takes the field's bytes out before the loops below add them back in. The sum may dip
        // below zero meanwhile, which unsigned wraparound cancels within the same piece. A piece
        // that misses the field gives an empty range.
        for (uint64_t k = fieldFrom; k < fieldTo; ++k)
            sum -= uint64_t{piece.bytes[k - offset]} << (8 * (k % 2));
        // At an odd offset the first byte is the high half of a word whose low half ended an
        // earlier piece.
        if (p != end && offset % 2)
            sum += uint64_t{*p++} << 8;
        for (; end - p >= 2; p += 2)
            sum += p[0] | (p[1] << 8);
        if (p != end)
            sum += *p;
        offset += piece.size;
    }
    // One fold can carry again: 0x1ffff becomes 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint32_t>(sum) + static_cast<uint32_t>(offset);
}

}  // namespace pe
