/*
 * Reads a file node's path and holds it against the path rules. FileNodePath gives a pointer into
 * the child node's data, not a copy, so the text is valid only as long as that data; the other two
 * functions start from it.
 */
#include "package/file_entry.h"

#include <string.h>

#include "package/package_node.h"
#include "package/safe_path.h"

bool FileNodePath(const PackageNode& fileNode, const char** text, uint32_t* length)
{
    const PackageNode* pathNode = fileNode.FirstChild(NODE_FILE);
    if (!pathNode || !pathNode->Data())
        return false;
    const char* path = (const char*)pathNode->Data();
    const void* zero = memchr(path, 0, pathNode->Size());
    *text = path;
    *length = zero ? (uint32_t)((const char*)zero - path) : pathNode->Size();
    return true;
}

FileNodeFate FileNodeInstallPath(const PackageNode& fileNode, const char** text, uint32_t* length,
                                 bool* unterminated)
{
    if (!FileNodePath(fileNode, text, length))
        return FILE_NODE_NO_PATH;
    // Length and data size are equal only when no zero byte was found: "a.txt" with its terminator
    // has size 6 and length 5.
    if (unterminated)
        *unterminated = *length == fileNode.FirstChild(NODE_FILE)->Size();
    return IsSafeRelativePath(*text, *length) ? FILE_NODE_INSTALLED : FILE_NODE_UNSAFE_PATH;
}

bool PackagePathsAreSafe(const PackageNode& root)
{
    // Each search starts one past the last hit, so no node is judged twice.
    for (int32_t i = root.FindChild(NODE_FILE, 0); i >= 0;
         i = root.FindChild(NODE_FILE, (uint32_t)i + 1)) {
        const PackageNode* file = root.ChildAt((uint32_t)i);
        const char* path;
        uint32_t length;
        if (file && FileNodePath(*file, &path, &length) && !IsSafeRelativePath(path, length))
            return false;
    }
    return true;
}
