#pragma once
// A setup whose package is in the streamed form carries the package after
// its image, at the end of its file, where the loader does not map it: a
// 32-bit setup could not map a package of gigabytes, and the install step
// reads the package in pieces anyway. Its package resource then holds only
// this locator: the magic "tEvL", the package's size, and the file offset
// of the package's first byte, low word then high word (each a 32-bit
// little-endian word). An installer that knows no locator takes it for a
// package with a wrong magic, and refuses it as damaged.
#include <stdint.h>
#include <string.h>

const uint32_t PACKAGE_LOCATOR_MAGIC = 0x4C764574u;  // "tEvL"
const uint32_t PACKAGE_LOCATOR_SIZE = 16;

struct PackageLocator {
    uint32_t size;
    uint64_t offset;
};

// False when the resource's bytes are not a locator.
inline bool ReadPackageLocator(const void* resource, uint32_t length, PackageLocator* locator)
{
    uint32_t words[4];
    if (!resource || length != PACKAGE_LOCATOR_SIZE)
        return false;
    memcpy(words, resource, sizeof words);
    locator->size = words[1];
    locator->offset = words[2] | (uint64_t)words[3] << 32;
    return words[0] == PACKAGE_LOCATOR_MAGIC;
}

inline void WritePackageLocator(const PackageLocator& locator, uint8_t out[PACKAGE_LOCATOR_SIZE])
{
    const uint32_t words[4] = {PACKAGE_LOCATOR_MAGIC, locator.size, (uint32_t)locator.offset,
                               (uint32_t)(locator.offset >> 32)};
    memcpy(out, words, sizeof words);
}
