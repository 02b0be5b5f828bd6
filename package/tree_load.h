#pragma once
// The one reader of the node stream. The installer's load, `tevo-build list`
// and `extract` and the Windows check tool all go through LoadPackageTree,
// so they accept exactly the same packages; the report says where and why
// a package stops loading.
#include <stddef.h>
#include <stdint.h>

#include "shared/callback.h"

#include "package/package_node.h"
#include "package/unpack_block.h"

struct PackageReader;

enum LoadFailure {
    LOAD_COMPLETE,
    LOAD_NOT_A_PACKAGE,      // no "tEvo" header: the reader is not open
    LOAD_HEAD_CUT_OFF,       // the 16-byte node head runs past the end
    LOAD_DATA_PAST_END,      // the data would eat into the bytes the nodes still to come need
    LOAD_BLOCK_DAMAGED,      // the compressed data does not expand (see blockFailure)
    LOAD_COUNT_CUT_OFF,      // the child count runs past the end
    LOAD_TOO_MANY_CHILDREN,  // more children than the rest of the package can hold
    LOAD_TOO_DEEP,           // more than NODE_MAX_DEPTH levels, the root being level 1
    LOAD_OUT_OF_MEMORY,      // an allocation failed; the package itself may be sound
};
const char* LoadFailureText(LoadFailure failure);

// Where and why a load stopped. The head fields are those of the failing
// node, set once its head was read.
struct LoadReport {
    LoadFailure failure = LOAD_COMPLETE;
    BlockFailure blockFailure = BLOCK_EXPANDS;
    uint32_t offset = 0;  // absolute offset of the failing node's head
    uint32_t level = 0;   // its level, the root being 1
    bool headRead = false;
    uint32_t key = 0;
    uint32_t flags = 0;
    uint32_t storedSize = 0;
    uint32_t blockFormat = 0;  // 0 stored plain (or too short to code), 1 or 2: its block format
    uint32_t childCount = 0;
    uint32_t bytesLeft = 0;    // package bytes unread when the node failed
    uint32_t bytesNeeded = 0;  // of those, what the nodes still to come need at least
};

// One line, e.g. "node at offset 28: data of 40 bytes runs past ...".
void DescribeLoadFailure(const LoadReport& report, char* text, size_t size);

// Where a loaded node came from, for tools that show the stream.
struct NodeOrigin {
    uint32_t offset;  // absolute offset of its head
    uint32_t level;   // the root is 1
    uint32_t storedSize;
    uint32_t blockFormat;  // 0: plain; 1 or 2: the block format its data was stored in
};
// Called once a node's own fields are loaded, before its children (so in
// stream order). Its parent link is already set. The load no longer needs
// the data of a node stored plain or in the first block format: a caller
// that only checks the package may free it here. A second-format node's
// data must stay: later second-format nodes copy from it.
typedef void(TEVO_CALLBACK* NodeLoaded)(void* context, PackageNode& node, const NodeOrigin& origin);

// Replaces root's contents with the next node of the reader's stream and its
// subtree; fills `report` (when given) and calls `loaded` (when given) for
// each node. Fails (false) on a short or unreadable package, an invalid
// compressed block, a size or child count the rest of the package cannot
// hold, or a tree deeper than NODE_MAX_DEPTH levels (root being level 1).
// The node whose own head or data failed is left empty, in its parent's
// entry and linked to it; nodes loaded before it stay; later entries stay
// empty.
bool LoadPackageTree(PackageNode& root, PackageReader& reader, LoadReport* report,
                     NodeLoaded loaded = nullptr, void* context = nullptr);
