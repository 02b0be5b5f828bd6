#include "package/package_reader.h"

#include <stdlib.h>
#include <string.h>

#include "package/package_memory.h"

// The header is checked the same way whether it lies in memory or not.
static bool OpenHeader(PackageReader& reader, uint32_t length)
{
    reader.size = length;
    reader.offset = PACKAGE_HEADER_SIZE;
    // A source too short for the header fails like a wrong magic, without
    // reading past its end.
    uint32_t header[2] = {0, 0};
    if (length >= PACKAGE_HEADER_SIZE)
        reader.CopyStored(0, header, PACKAGE_HEADER_SIZE);
    if (length < PACKAGE_HEADER_SIZE || header[0] != PACKAGE_MAGIC || reader.sourceFailed) {
        reader.Close();
        return false;
    }
    reader.table.Build(header[1]);
    return true;
}

bool PackageReader::OpenMemory(const void* memory, uint32_t length)
{
    if (IsOpen() || !memory)
        return false;
    bytes = (const uint8_t*)memory;
    return OpenHeader(*this, length);
}

// Reads of at most a quarter of it go through the cache; without memory
// for it, every read goes to the source.
const uint32_t SOURCE_CACHE_SIZE = 32 * 1024;

bool PackageReader::OpenSource(PackageSourceRead read, void* from, uint32_t length)
{
    if (IsOpen() || !read)
        return false;
    sourceRead = read;
    source = from;
    sourceFailed = false;
    cache = (uint8_t*)PackageAllocate(SOURCE_CACHE_SIZE);
    return OpenHeader(*this, length);
}

void PackageReader::CopyStored(uint32_t at, void* to, uint32_t n) const
{
    const uint8_t* from = bytes ? bytes + at : nullptr;
    if (!from && cache && n <= SOURCE_CACHE_SIZE / 4) {
        // Before the cache, the offset wraps past what it holds.
        if (at - cacheAt > cached || n > cached - (at - cacheAt)) {
            const uint32_t fill = size - at < SOURCE_CACHE_SIZE ? size - at : SOURCE_CACHE_SIZE;
            cacheAt = at;
            cached = sourceRead(source, at, cache, fill) ? fill : 0;
        }
        // A fill that failed (it may reach further than the bytes asked
        // for) leaves the read to the source.
        if (n <= cached - (at - cacheAt))
            from = cache + (at - cacheAt);
    }
    if (from) {
        memcpy(to, from, n);
    } else if (!sourceRead(source, at, to, n)) {
        memset(to, 0, n);
        sourceFailed = true;
    }
}

bool PackageReader::Read(void* destination, uint32_t n)
{
    if (!IsOpen() || n > size - offset)
        return false;
    CopyStored(offset, destination, n);
    table.Apply((uint8_t*)destination, n, offset);
    offset += n;
    return true;
}

const uint8_t* PackageReader::Skip(uint32_t n)
{
    if (!IsOpen() || n > size - offset)
        return nullptr;
    const uint8_t* at = scratch;
    if (bytes) {
        at = bytes + offset;
    } else {
        free(scratch);
        at = scratch = (uint8_t*)PackageAllocate(n ? n : 1);
        if (!scratch)
            return nullptr;
        CopyStored(offset, scratch, n);
    }
    offset += n;
    return at;
}

void PackageReader::Close()
{
    bytes = nullptr;
    sourceRead = nullptr;
    free(scratch);
    free(cache);
    scratch = cache = nullptr;
    cached = 0;
}
