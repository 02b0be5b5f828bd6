// Reading and laying out the headers of a Windows PE image (PE32 and PE32+),
// as far as adding or replacing a resource section needs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/sys/byte_pieces.h"

namespace pe {

constexpr uint32_t kDirResource = 2;
constexpr uint32_t kDirSecurity = 4;
constexpr uint16_t kMagicPe32 = 0x10b;
constexpr uint16_t kMagicPe32Plus = 0x20b;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kScnInitializedData = 0x00000040;
constexpr uint32_t kScnMemRead = 0x40000000;

// Little-endian access to a byte buffer; callers check bounds first.
uint16_t Read16(const uint8_t* p);
uint32_t Read32(const uint8_t* p);
void Write16(uint8_t* p, uint16_t v);
void Write32(uint8_t* p, uint32_t v);

// Rounds up to a power-of-two (or any non-zero) alignment; 0 leaves v as is.
uint32_t AlignUp(uint32_t v, uint32_t alignment);

struct Section {
    std::string name;  // up to 8 characters
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;     // SizeOfRawData
    uint32_t rawPointer = 0;  // PointerToRawData
    uint32_t characteristics = 0;
    size_t headerOffset = 0;  // file offset of this section's 40-byte header

    // Bytes the section occupies in memory (the larger of its two sizes).
    uint32_t MappedSize() const { return virtualSize > rawSize ? virtualSize : rawSize; }
    bool ContainsRva(uint32_t rva) const
    {
        return rva >= virtualAddress && rva - virtualAddress < MappedSize();
    }
};

struct DataDirectory {
    uint32_t rva = 0;
    uint32_t size = 0;
};

// Where each field of interest lives in the file, plus its parsed value.
struct Image {
    bool is64 = false;
    uint16_t machine = 0;       // the COFF header's machine: 0x14C x86, 0x8664 x64, ...
    size_t peOffset = 0;        // "PE\0\0"
    size_t coffOffset = 0;      // COFF file header
    size_t optionalOffset = 0;  // optional header
    size_t sectionTableOffset = 0;
    uint16_t characteristics = 0;
    uint32_t pointerToSymbolTable = 0;
    uint32_t sectionAlignment = 0;
    uint32_t fileAlignment = 0;
    uint32_t sizeOfImage = 0;
    uint32_t sizeOfHeaders = 0;
    uint32_t sizeOfInitializedData = 0;
    size_t checksumOffset = 0;
    size_t dataDirectoryOffset = 0;
    std::vector<DataDirectory> directories;
    std::vector<Section> sections;

    // Offset of the first byte after every section's raw data: where an
    // overlay (data the loader does not map) would start.
    uint32_t EndOfSectionData() const;
    // End of the mapped image (last section's end, before alignment).
    uint32_t EndOfVirtualImage() const;
    const Section* SectionForRva(uint32_t rva) const;
    DataDirectory Directory(uint32_t index) const
    {
        return index < directories.size() ? directories[index] : DataDirectory{};
    }
};

// Parses the headers and section table. Fails with a short reason (no file
// name) on anything that is not a well-formed PE image.
bool ParseImage(const std::vector<uint8_t>& file, Image& image, std::string& error);

// Points at `size` bytes of the image at `rva`, or nullptr when they do not
// lie wholly inside one section's raw data.
const uint8_t* BytesAtRva(const std::vector<uint8_t>& file, const Image& image, uint32_t rva,
                          uint32_t size);

// The PE checksum: 16-bit one's-complement-style sum of the file (with the
// checksum field counted as zero) folded to 16 bits, plus the file length.
uint32_t ComputeChecksum(const std::vector<uint8_t>& file, size_t checksumOffset);
// The same for a file given as pieces one after the other.
uint32_t ComputeChecksum(const std::vector<ByteSpan>& file, size_t checksumOffset);

}  // namespace pe
