#pragma once
// The checksum node: the root's first child, key NODE_CHECKSUM, plain, 8 data
// bytes: the algorithm (32-bit little-endian, CHECKSUM_CRC32C) and the
// checksum (32-bit little-endian). It covers every other node in stream
// order: for each, its key, its expanded data size, its expanded data and
// its child count (the numbers as 32-bit little-endian words), fed to
// CRC-32C in that order. docs/package-format.md gives the exact rule.
// It comes first, so that a damaged root child count cannot quietly drop it
// (the count is covered, and a smaller one cuts off the files instead).
#include <stddef.h>
#include <stdint.h>

#include "package/crc32c.h"
#include "shared/text_code_page.h"

struct PackageReader;

struct PackageNode;

const uint32_t CHECKSUM_CRC32C = 1;
// The same CRC over the package's bytes as stored (scrambled and
// compressed), all but the checksum node's 8 data bytes: checked without
// expanding anything, it marks the streamed form, whose install step
// expands the files' windowed blocks as it writes them (package_stream.h).
const uint32_t CHECKSUM_CRC32C_STORED = 2;
const uint32_t CHECKSUM_NODE_SIZE = 8;
// No checksum at all: only in a node that names its texts' code page.
const uint32_t CHECKSUM_NONE = 0;

// The node's first word also names the code page of the package's texts
// (names, script, licence) in its upper half: 0 for the system's ANSI code
// page, as every package made before it and by other tools; one of
// IsRecordedCodePage's otherwise, CODE_PAGE_UTF8 for a Unicode setup. A
// reader that knows only the plain algorithms takes a named code page for
// an unknown algorithm and refuses the package as damaged, which is what an
// installer that would read the texts in the wrong code page must do.
struct ChecksumMark {
    uint32_t algorithm = CHECKSUM_NONE;
    uint32_t codePage = 0;
};
uint32_t ChecksumMarkWord(const ChecksumMark& mark);
// Reads a checksum node's mark; false for a node that is no checksum node
// (wrong size, children, an unknown algorithm or code page).
bool ReadChecksumMark(const PackageNode& node, ChecksumMark& mark);
// The code page the root's checksum node names, 0 without one.
uint32_t PackageTextCodePage(const PackageNode& root);

// The running checksum of one node as the writer adds it (key, data size,
// data, child count).
uint32_t UpdateNodeChecksum(uint32_t crc, uint32_t key, const uint8_t* data, uint32_t size,
                            uint32_t childCount);

enum ChecksumState {
    CHECKSUM_ABSENT,  // no checksum node (packages made before it, or by other tools), or
                      // one that names no algorithm
    CHECKSUM_MATCHES,
    CHECKSUM_MISMATCH,
    CHECKSUM_MALFORMED,  // a checksum node of the wrong size, with children, or an unknown
                         // algorithm
};

// Whether the root's first child is a checksum of the stored bytes: the
// package is in the streamed form.
bool IsStreamedPackage(const PackageNode& root);

// The checksum of the package bytes as stored, the 8 at `skippedAt` left out.
uint32_t StoredPackageChecksum(const uint8_t* package, uint32_t size, uint32_t skippedAt);
// The same over an open reader's package, read in pieces.
uint32_t StoredPackageChecksum(const PackageReader& reader, uint32_t skippedAt);

// The algorithm a well-formed checksum node names, or CHECKSUM_NONE.
uint32_t ChecksumAlgorithm(const PackageNode& node);

// Checks a loaded tree; a checksum of the stored bytes needs the package's
// bytes (`package`, `size`), and without them does not match. `stored` and
// `computed` (when given) receive the two checksums when the node is
// well-formed.
ChecksumState CheckPackageChecksum(const PackageNode& root, uint32_t* stored = nullptr,
                                   uint32_t* computed = nullptr, const uint8_t* package = nullptr,
                                   uint32_t size = 0);
