#include "package/package_reader.h"

#include <string.h>

bool PackageReader::OpenMemory(const void* source, uint32_t length)
{
    if (bytes)
        return false;
    bytes = (const uint8_t*)source;
    size = length;
    offset = PACKAGE_HEADER_SIZE;
    // A source too short for the header fails like a wrong magic, without
    // reading past its end.
    uint32_t magic = 0, seed = 0;
    if (bytes && length >= PACKAGE_HEADER_SIZE) {
        memcpy(&magic, bytes, 4);
        memcpy(&seed, bytes + 4, 4);
    }
    if (!bytes || length < PACKAGE_HEADER_SIZE || magic != PACKAGE_MAGIC) {
        Close();
        return false;
    }
    table.Build(seed);
    return true;
}

bool PackageReader::Read(void* destination, uint32_t n)
{
    const uint32_t start = offset;
    const uint8_t* at = Skip(n);
    if (!at)
        return false;
    memcpy(destination, at, n);
    table.Apply((uint8_t*)destination, n, start);
    return true;
}

const uint8_t* PackageReader::Skip(uint32_t n)
{
    if (!bytes || (uint64_t)offset + n > size)
        return nullptr;
    const uint8_t* at = bytes + offset;
    offset += n;
    return at;
}

void PackageReader::Close()
{
    bytes = nullptr;
}
