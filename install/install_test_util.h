#pragma once
// Test-only: package trees built in memory, the way the loader lays them out
// (nodes and blocks from malloc, so PackageNode::Reset frees them), and the
// uninstall log captured in a temporary stream.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "package/package_node.h"
#include "shell/setup_state.h"

namespace installtest {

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
    parent.children = (PackageNode**)realloc(parent.children, sizeof(PackageNode*) * (parent.childCount + 1));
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

// Captures what the uninstall log writes while a test runs.
struct CapturedLog {
    CapturedLog() { g_setup.logStream = tmpfile(); }
    ~CapturedLog()
    {
        if (g_setup.logStream)
            fclose(g_setup.logStream);
        g_setup.logStream = nullptr;
    }
    std::string Text() const
    {
        FILE* f = g_setup.logStream;
        fflush(f);
        long end = ftell(f);
        std::string text((size_t)end, '\0');
        rewind(f);
        size_t got = fread(&text[0], 1, (size_t)end, f);
        text.resize(got);
        fseek(f, 0, SEEK_END);
        return text;
    }
};

inline void SetInstallDir(const char* dir)
{
    snprintf(g_setup.installDir, sizeof(g_setup.installDir), "%s", dir);
}

inline void SetScript(const char* text)
{
    g_setup.script = text;
    g_setup.scriptLength = (uint32_t)strlen(text);
}

}  // namespace installtest
