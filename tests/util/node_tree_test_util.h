#pragma once
// Test-only: package trees built in memory, the way the loader lays them out
// (nodes and blocks from malloc, so PackageNode::Reset frees them).
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "package/package_node.h"

namespace nodetest {

inline PackageNode* NewNode(uint32_t key, const std::string& data, bool withTerminator = false)
{
    PackageNode* node = new (malloc(sizeof(PackageNode))) PackageNode;
    node->key = key;
    node->size = (uint32_t)data.size() + (withTerminator ? 1 : 0);
    node->data = (uint8_t*)malloc(node->size ? node->size : 1);
    memcpy(node->data, data.c_str(), node->size);
    return node;
}

inline PackageNode* AddChild(PackageNode& parent, PackageNode* child)
{
    parent.children =
        (PackageNode**)realloc(parent.children, sizeof(PackageNode*) * (parent.childCount + 1));
    parent.children[parent.childCount++] = child;
    child->parent = &parent;
    return child;
}

// A NODE_FILE child of the root with its path node (zero-terminated, as the
// builder writes it).
inline PackageNode* AddFile(PackageNode& root, const std::string& path, const std::string& content)
{
    PackageNode* file = AddChild(root, NewNode(NODE_FILE, content));
    AddChild(*file, NewNode(NODE_FILE, path, true));
    return file;
}

}  // namespace nodetest
