#include "package/file_entry.h"

#include <string.h>

#include "package/package_node.h"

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
