#pragma once
#include <stdint.h>

#include "shared/callback.h"
#include "package/keystream.h"

// Magic "tEvo" read as a little-endian word.
const uint32_t PACKAGE_MAGIC = 0x6F764574u;
const uint32_t PACKAGE_HEADER_SIZE = 8;

// Reads n stored bytes at package offset `at` from a package that is not in
// memory (a setup's own file, past its image); false when they cannot all
// be read.
typedef bool(TEVO_CALLBACK* PackageSourceRead)(void* source, uint32_t at, void* to, uint32_t n);

// Sequential, descrambling reader over package bytes held in memory, or
// read in pieces from a source. It never owns the bytes.
struct PackageReader {
    const uint8_t* bytes = nullptr;  // null when the package is read from a source
    uint32_t size = 0;
    uint32_t offset = 0;  // never past size
    KeystreamTable table;
    PackageSourceRead sourceRead = nullptr;
    void* source = nullptr;
    uint8_t* scratch = nullptr;  // the last block Skip read from the source
    // The source's bytes from cacheAt on: the tree load and the stream read
    // heads, counts and paths of a few bytes each, one after another, and
    // each read from the source may cost a call into the system.
    uint8_t* cache = nullptr;
    mutable uint32_t cacheAt = 0;
    mutable uint32_t cached = 0;
    // A read from the source failed: what was read since cannot be trusted.
    // Sticky, so that a caller may check once after a whole block.
    mutable bool sourceFailed = false;

    PackageReader() {}
    ~PackageReader() { Close(); }
    PackageReader(const PackageReader&) = delete;
    PackageReader& operator=(const PackageReader&) = delete;

    bool OpenMemory(const void* memory, uint32_t length);
    bool OpenSource(PackageSourceRead read, void* from, uint32_t length);
    bool IsOpen() const { return bytes || sourceRead; }
    bool Read(void* destination, uint32_t n);
    // The next n bytes as stored, still scrambled (for UnpackScrambledBlock),
    // and moves past them; null, without moving, when fewer are left. From
    // a source they are read into memory the reader keeps until the next Skip.
    const uint8_t* Skip(uint32_t n);
    // n bytes as stored from package offset `at` (inside the package):
    // copied from memory, or read from the source (zeros when that fails,
    // and sourceFailed is set).
    void CopyStored(uint32_t at, void* to, uint32_t n) const;
    void Close();
    // Bytes still unread; 0 when no source is attached. Lets the tree load
    // refuse sizes and counts the package cannot hold before allocating.
    uint32_t Remaining() const { return IsOpen() && offset < size ? size - offset : 0; }
};
