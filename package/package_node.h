#pragma once
#include <stdint.h>

// Keys of the root's children.
const uint32_t NODE_SCRIPT = 1;
const uint32_t NODE_UNINSTALLER = 2;
const uint32_t NODE_LICENSE = 3;
// The root's first child when present: a checksum over everything else (package_checksum.h).
const uint32_t NODE_CHECKSUM = 4;
// What the setup may do beyond the plain steps (setup_features.h).
const uint32_t NODE_FEATURES = 5;
const uint32_t NODE_FILE = 100;

const uint32_t NODE_FLAG_COMPRESSED = 1;

// Size of a node head in the stream: size, key, reserved, flags, and the
// child count that follows the data.
const uint32_t NODE_MIN_STREAM_SIZE = 20;
// The real tree is three levels deep; anything far deeper is a crafted package.
const uint32_t NODE_MAX_DEPTH = 64;

// A node of the package tree. Owns its data block and its whole subtree.
// LoadPackageTree (tree_load.h) fills it from a package.
struct PackageNode {
    uint32_t key = 0;
    uint32_t flags = 1;
    PackageNode* parent = nullptr;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    PackageNode** children = nullptr;
    uint32_t childCount = 0;
    // Where the node's data lies in the package, as stored.
    uint32_t storedAt = 0;
    uint32_t storedSize = 0;
    // Its data is a windowed block left stored: the install step expands
    // it, in stream order, through a window (package_stream.h). `data` is
    // then null and `size` the expanded size.
    bool deferred = false;

    constexpr PackageNode() {}
    ~PackageNode() { Reset(); }
    PackageNode(const PackageNode&) = delete;
    PackageNode& operator=(const PackageNode&) = delete;

    void Reset();
    PackageNode* ChildAt(uint32_t index) const;
    int32_t FindChild(uint32_t key, uint32_t start) const;
    // The first child with this key, or null when there is none.
    PackageNode* FirstChild(uint32_t key) const;
    const uint8_t* Data() const { return data; }
    uint32_t Size() const { return size; }
};

// A new empty node in the installer's own memory (PackageAllocate), or null
// when memory runs out. Its parent's Reset frees it.
PackageNode* NewPackageNode();
