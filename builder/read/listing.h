#pragma once
// Loads a package through the installer's own reader (LoadPackageTree) and
// records each node as it loads, including where and why a damaged package
// stops loading. Uses only the package code and the C library, so the
// Windows check tool shares it.
#include <stdint.h>
#include <stdio.h>

#include "package/package_acceptance.h"
#include "package/package_checksum.h"
#include "package/tree_load.h"

struct ListedNode {
    uint32_t depth;
    uint32_t offset;  // absolute offset of the node head
    uint32_t key;
    uint32_t flags;
    uint32_t storedSize;
    uint32_t blockFormat;  // 0 plain, 1 or 2
    uint32_t expandedSize;
    uint32_t childCount;
    // For a file node (key 100 below the root): the path held by its first
    // child of key 100, up to its zero byte or its end; null when there is none.
    char* path;
    bool pathUnterminated;  // the path child's data has no zero byte (read to its end)
    bool isPath;            // this node is the path child of a file node
};

struct PackageListing {
    ListedNode* nodes = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint32_t packageSize = 0;
    uint32_t streamEnd = 0;  // offset just past the root's subtree
    bool complete = false;
    LoadFailure failure = LOAD_COMPLETE;
    ChecksumState checksum = CHECKSUM_ABSENT;  // of a complete load
    uint32_t checksumStored = 0;
    uint32_t checksumComputed = 0;
    uint32_t textCodePage = 0;  // as the checksum node records it; 0: none
    bool streamed = false;  // the checksum covers the stored bytes: the streamed form
    PackageVerdict verdict = PACKAGE_NOT_LOADED;  // whether the installer takes it
    char error[200] = {};

    PackageListing() {}
    ~PackageListing() { Clear(); }
    PackageListing(const PackageListing&) = delete;
    PackageListing& operator=(const PackageListing&) = delete;
    void Clear();
};

// Walks the whole package. Returns true when it loads fully; otherwise the
// nodes read so far stay listed and `error` says at which node and why.
bool ListPackage(const uint8_t* bytes, uint32_t size, PackageListing& listing);

// Where a listing's text goes: `write` takes each piece in order.
struct ListingOutput {
    void (*write)(void* context, const char* text, size_t length);
    void* context;
};

// One line per node, indented by depth, then a summary line and the
// checksum line ("checksum: CRC-32C 1a2b3c4d ok", "... MISMATCH", "no checksum"). The same text
// comes from the host builder and the Windows check tool.
void WritePackageListing(const PackageListing& listing, const ListingOutput& out);
// The same, into a file.
void PrintPackageListing(const PackageListing& listing, FILE* out);
