#pragma once
#include <stdint.h>

struct PackageReader;

// Keys of the root's children.
const uint32_t NODE_SCRIPT = 1;
const uint32_t NODE_UNINSTALLER = 2;
const uint32_t NODE_LICENSE = 3;
// The root's first child when present: a checksum over everything else (package_checksum.h).
const uint32_t NODE_CHECKSUM = 4;
const uint32_t NODE_FILE = 100;

const uint32_t NODE_FLAG_COMPRESSED = 1;

// Size of a node head in the stream: size, key, reserved, flags, and the
// child count that follows the data.
const uint32_t NODE_MIN_STREAM_SIZE = 20;
// The real tree is three levels deep; anything far deeper is a crafted package.
const uint32_t NODE_MAX_DEPTH = 64;

// A node of the package tree. Owns its data block and its whole subtree.
struct PackageNode {
    uint32_t key = 0;
    uint32_t flags = 1;
    PackageNode* parent = nullptr;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    PackageNode** children = nullptr;
    uint32_t childCount = 0;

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
    // Replaces this node's contents with the next node of the stream and its subtree.
    // Fails (false) on a short or unreadable package, an invalid compressed
    // block, a size or child count the rest of the package cannot hold, or a
    // tree deeper than NODE_MAX_DEPTH levels (this node being level 1). The
    // node whose own head or data failed is left empty, in its parent's entry
    // and linked to it; nodes loaded before it stay; later entries stay empty.
    bool Load(PackageReader& reader);
};
