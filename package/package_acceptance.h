#pragma once
// The rule that decides whether the installer takes a package: it loads in
// full, its checksum node (when it has one) is well-formed and matches, it
// has a script, and every file path stays inside the install directory.
// Start-up, `tevo-build embed` and `setup`, `list` and `extract` all judge
// by it, so a tool refuses exactly what a setup would call damaged.
#include <stdint.h>

#include "package/package_checksum.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/tree_load.h"

enum PackageVerdict {
    PACKAGE_ACCEPTED,
    PACKAGE_NOT_LOADED,  // the load stopped; its LoadReport says where and why
    PACKAGE_CHECKSUM_MISMATCH,
    PACKAGE_CHECKSUM_MALFORMED,
    PACKAGE_NO_SCRIPT,         // without it there is no name, title or shortcut list
    PACKAGE_UNSAFE_PATH,       // a file would be written outside the install directory
    PACKAGE_STREAM_MISPLACED,  // a block left for the install step is not a file's contents
    PACKAGE_TEXT_NOT_UTF8,     // a Unicode package's name, script or licence is not UTF-8
};

// The installer's reason in words, e.g. "the checksum does not match".
const char* PackageVerdictText(PackageVerdict verdict);

// Judges the nodes of one load as they come, in stream order, so that a
// caller may free each node's data once the judge has seen it.
struct PackageJudge {
    uint32_t crc = CRC32C_START;  // over every node but the checksum node
    uint32_t stored = 0;
    ChecksumState checksum = CHECKSUM_ABSENT;
    // A checksum of the stored bytes: over the package as its reader reads
    // it, the checksum node's data at `checksumAt` left out.
    bool storedBytes = false;
    uint32_t checksumAt = 0;
    const PackageReader* reader = nullptr;
    bool misplacedStream = false;
    bool hasScript = false;
    bool unsafePath = false;
    uint32_t textCodePage = 0;  // as the checksum node names it
    bool textNotUtf8 = false;
    const PackageNode* lastFile = nullptr;  // the file node whose path was seen last

    void Take(const PackageNode& node);
    // After a load that completed.
    PackageVerdict Verdict() const;
};

// Judges a tree that loaded in full from the package bytes `package` (its
// reader's), which a checksum of the stored bytes needs.
PackageVerdict JudgePackageTree(const PackageNode& root, const uint8_t* package = nullptr,
                                uint32_t packageSize = 0);

// Loads the whole tree from an open reader into root and judges it; a read
// from the reader's source that failed makes it PACKAGE_NOT_LOADED (and
// not out of memory: the report says nothing of it).
PackageVerdict LoadAndJudgeOpenPackage(PackageReader& reader, PackageNode& root,
                                       LoadReport* report = nullptr);

// Opens the reader over the bytes, loads the whole tree into root and judges
// it. `report` (when given) tells why a load stopped (LOAD_OUT_OF_MEMORY: the
// package itself may be sound; LOAD_NOT_A_PACKAGE: no bytes, or no "tEvo"
// header). `loaded` (when given) is called for each node
// after the judge has seen it, as LoadPackageTree calls it.
PackageVerdict LoadAndJudgePackage(PackageReader& reader, PackageNode& root, const void* bytes,
                                   uint32_t length, LoadReport* report = nullptr,
                                   NodeLoaded loaded = nullptr, void* context = nullptr);
