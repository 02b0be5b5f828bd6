#include "shell/recode_texts_win.h"

#include <stdlib.h>
#include <windows.h>

#include "package/package_memory.h"
#include "package/package_node.h"

// The node's data, `codePage` bytes, replaced by the same text in UTF-8.
static bool RecodeNode(PackageNode& node, uint32_t codePage)
{
    if (!node.data || !node.size || node.size > INT32_MAX / 3)
        return node.size <= INT32_MAX / 3;
    const int length = (int)node.size;
    wchar_t* wide = (wchar_t*)PackageAllocate((size_t)length * sizeof(wchar_t));
    if (!wide)
        return false;
    const int units =
        MultiByteToWideChar(codePage, 0, (const char*)node.data, length, wide, length);
    // A character of one or two bytes takes at most three in UTF-8.
    uint8_t* text = (uint8_t*)PackageAllocate((size_t)length * 3);
    const int made = text && units > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, units, (char*)text,
                                                             length * 3, nullptr, nullptr)
                                       : 0;
    free(wide);
    if (made <= 0) {
        free(text);
        return false;
    }
    free(node.data);
    node.data = text;
    node.size = (uint32_t)made;
    return true;
}

bool RecodeTextsToUtf8(PackageNode& root, uint32_t codePage)
{
    for (uint32_t i = 0; i < root.childCount; ++i) {
        PackageNode* child = root.ChildAt(i);
        if (!child)
            continue;
        // A file's name is its first NODE_FILE child, with its zero byte.
        PackageNode* text = child->key == NODE_FILE ? child->FirstChild(NODE_FILE)
                            : child->key == NODE_SCRIPT || child->key == NODE_LICENSE ? child
                                                                                      : nullptr;
        if (text && !RecodeNode(*text, codePage))
            return false;
    }
    return true;
}
