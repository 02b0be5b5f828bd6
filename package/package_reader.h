#pragma once
#include <stdint.h>
#include "package/keystream.h"

// Magic "tEvo" read as a little-endian word.
const uint32_t PACKAGE_MAGIC = 0x6F764574u;
const uint32_t PACKAGE_HEADER_SIZE = 8;

// Sequential, descrambling reader over package bytes held in memory.
// It never owns the bytes.
struct PackageReader {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    uint32_t offset = 0;
    KeystreamTable table;

    PackageReader() {}
    ~PackageReader() { Close(); }
    PackageReader(const PackageReader&) = delete;
    PackageReader& operator=(const PackageReader&) = delete;

    bool OpenMemory(const void* source, uint32_t length);
    bool Read(void* destination, uint32_t n);
    // The next n bytes as stored, still scrambled (for UnpackScrambledBlock),
    // and moves past them; null, without moving, when fewer are left.
    const uint8_t* Skip(uint32_t n);
    void Close();
    // Bytes still unread; 0 when no source is attached. Lets the tree load
    // refuse sizes and counts the package cannot hold before allocating.
    uint32_t Remaining() const { return bytes && offset < size ? size - offset : 0; }
};
