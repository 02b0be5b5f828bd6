#include "package/package_node.h"

#include <stdlib.h>

#include "package/package_reader.h"
#include "package/unpack_block.h"

// Nodes live in malloc'ed memory (the installer links no C++ allocator), so
// they are constructed in place through this tag-selected placement form.
struct NodeStorage {};
inline void* operator new(size_t, void* where, NodeStorage) noexcept { return where; }

static PackageNode* CreateEmptyNode() {
    void* memory = malloc(sizeof(PackageNode));
    return memory ? new (memory, NodeStorage()) PackageNode : nullptr;
}

static void DestroyNode(PackageNode* node) {
    node->~PackageNode();
    free(node);
}

void PackageNode::Reset() {
    free(data);
    data = nullptr;
    if (children) {
        for (uint32_t i = 0; i < childCount; ++i) {
            if (children[i]) DestroyNode(children[i]);
        }
        free(children);
    }
    key = 0;
    flags = 1;
    parent = nullptr;
    size = 0;
    children = nullptr;
    childCount = 0;
}

PackageNode* PackageNode::ChildAt(uint32_t index) const {
    if (!children || index >= childCount) return nullptr;
    return children[index];
}

int32_t PackageNode::FindChild(uint32_t wanted, uint32_t start) const {
    for (uint32_t i = start;; ++i) {
        const PackageNode* child = ChildAt(i);
        if (!child) return -1;
        if (child->key == wanted) return (int32_t)i;
    }
}

PackageNode* PackageNode::FirstChild(uint32_t wanted) const {
    int32_t index = FindChild(wanted, 0);
    return index < 0 ? nullptr : ChildAt((uint32_t)index);
}

// Reads the node's head, data and child count. `reserved` is the number of
// stream bytes that must stay unread for siblings still to come (at this
// level and above); sizes and counts that would eat into them are refused
// before anything is allocated, so a crafted head can neither ask for
// gigabytes nor make the children arrays of a chain outgrow the package.
static bool LoadOwnFields(PackageNode* node, PackageReader& reader, uint32_t reserved) {
    uint32_t head[4];  // size, key, reserved word, flags
    if (!reader.Read(head, sizeof head)) return false;
    uint32_t storedSize = head[0];
    node->key = head[1];
    node->flags = head[3];

    uint32_t available = reader.Remaining();
    if (available < reserved || storedSize > available - reserved) return false;
    node->data = (uint8_t*)malloc(storedSize ? storedSize : 1);
    if (!node->data) return false;
    if (!reader.Read(node->data, storedSize)) return false;
    node->size = storedSize;

    if (node->flags & NODE_FLAG_COMPRESSED) {
        uint32_t expandedSize = 0;
        uint8_t* expanded = UnpackBlock(node->data, storedSize, &expandedSize);
        free(node->data);
        node->data = expanded;
        node->size = expanded ? expandedSize : 0;
        if (!expanded) return false;
    }

    uint32_t count;
    if (!reader.Read(&count, 4)) return false;
    available = reader.Remaining();
    if (available < reserved || count > (available - reserved) / NODE_MIN_STREAM_SIZE) return false;
    node->children = (PackageNode**)calloc(count ? count : 1, sizeof(PackageNode*));
    if (!node->children) return false;
    node->childCount = count;
    return true;
}

static bool LoadNode(PackageNode* node, PackageReader& reader, uint32_t depth, uint32_t reserved) {
    node->Reset();
    if (depth > NODE_MAX_DEPTH || !LoadOwnFields(node, reader, reserved)) {
        node->Reset();
        return false;
    }
    for (uint32_t i = 0; i < node->childCount; ++i) {
        PackageNode* child = CreateEmptyNode();
        if (!child) return false;
        node->children[i] = child;
        // Cannot overflow: the count check above left room for every sibling.
        uint32_t siblingsAfter = (node->childCount - 1 - i) * NODE_MIN_STREAM_SIZE;
        // The child stays in its entry, linked to this node, even when its
        // load fails; the entries after it stay empty.
        bool loaded = LoadNode(child, reader, depth + 1, reserved + siblingsAfter);
        child->parent = node;
        if (!loaded) return false;
    }
    return true;
}

bool PackageNode::Load(PackageReader& reader) {
    return LoadNode(this, reader, 1, 0);
}
