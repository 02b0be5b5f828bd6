#include "shell/recode_texts_win.h"

#include <stdlib.h>
#include <windows.h>

#include "package/package_memory.h"
#include "package/package_node.h"
#include "shared/text_code_page.h"
#include "shared/wide_text_win.h"

// The node's data, `codePage` bytes, replaced by the same text in UTF-8.
static bool RecodeNode(PackageNode& node, uint32_t codePage)
{
    if (!node.data || !node.size || node.size > INT32_MAX / 3)
        return node.size <= INT32_MAX / 3;
    const int length = (int)node.size;
    wchar_t* wide = (wchar_t*)PackageAllocate((size_t)length * sizeof(wchar_t));
    if (!wide)
        return false;
    // A character of one or two bytes takes at most three in UTF-8.
    uint8_t* text = (uint8_t*)PackageAllocate((size_t)length * 3);
    const uint32_t made = text ? RecodeText(codePage, CODE_PAGE_UTF8, (const char*)node.data,
                                            node.size, wide, node.size, (char*)text, node.size * 3)
                               : 0;
    free(wide);
    if (!made) {
        free(text);
        return false;
    }
    free(node.data);
    node.data = text;
    node.size = made;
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
