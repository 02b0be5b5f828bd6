/*
 * Creates, searches and frees the nodes of the package tree. NewPackageNode and DestroyNode pair
 * placement construction with a destructor call by hand. Reset destroys each child, whose
 * destructor runs Reset in turn, so one call on the root frees the whole tree. The searches go
 * through ChildAt for the bounds check.
 */
#include "package/package_node.h"

#include <stdlib.h>
#include <string.h>

#include "package/package_memory.h"

// Nodes live in malloc'ed memory (the installer links no C++ allocator), so
// they are constructed in place through this tag-selected placement form.
struct NodeStorage {};
inline void* operator new(size_t, void* where, NodeStorage) noexcept
{
    return where;
}

PackageNode* NewPackageNode()
{
    void* memory = PackageAllocate(sizeof(PackageNode));
    return memory ? new (memory, NodeStorage()) PackageNode : nullptr;
}

static void DestroyNode(PackageNode* node)
{
    node->~PackageNode();
    free(node);
}

void PackageNode::Reset()
{
    free(data);
    data = nullptr;
    if (children) {
        for (uint32_t i = 0; i < childCount; ++i) {
            // An entry can still be null when a load stopped before reaching it.
            if (children[i])
                DestroyNode(children[i]);
        }
        free(children);
    }
    key = 0;
    flags = 1;
    parent = nullptr;
    size = 0;
    children = nullptr;
    childCount = 0;
    storedAt = storedSize = 0;
    deferred = false;
}

PackageNode* PackageNode::ChildAt(uint32_t index) const
{
    if (!children || index >= childCount)
        return nullptr;
    return children[index];
}

int32_t PackageNode::FindChild(uint32_t wanted, uint32_t start) const
{
    // A null entry ends the search like the end of the array.
    for (uint32_t i = start;; ++i) {
        const PackageNode* child = ChildAt(i);
        if (!child)
            return -1;
        if (child->key == wanted)
            return (int32_t)i;
    }
}

PackageNode* PackageNode::FirstChild(uint32_t wanted) const
{
    int32_t index = FindChild(wanted, 0);
    return index < 0 ? nullptr : ChildAt((uint32_t)index);
}
