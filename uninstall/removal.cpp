#include "uninstall/removal.h"

#include <stdlib.h>
#include <string.h>

static ItemState StateOf(RemoveResult result)
{
    return result == REMOVE_DONE ? ITEM_REMOVED : result == REMOVE_GONE ? ITEM_GONE : ITEM_LEFT;
}

// The outermost of the two folders that holds the path (the plan let in
// only paths inside one of them).
static const char* RootOf(const UninstallPlan& plan, const char* path)
{
    const char* root = nullptr;
    const char* folders[] = {plan.installDir, plan.StartMenuFolderOf(path)};
    for (const char* folder : folders) {
        if (folder && folder[0] && PathIsInside(path, folder, plan.lead) &&
            (!root || strlen(folder) < strlen(root)))
            root = folder;
    }
    return root;
}

// True when the folder that holds the path, or any folder between it and
// its root (the root included), is a link: removing through one could reach
// a file anywhere. The item itself may be a link; removing it removes the
// link only.
static bool PassesThroughLink(const UninstallPlan& plan, const UninstallOps& ops, const char* path)
{
    const char* root = RootOf(plan, path);
    if (!root)
        return true;
    char prefix[LONG_PATH_CAPACITY];
    size_t length = strlen(path);
    if (length >= sizeof prefix)
        return true;
    memcpy(prefix, path, length + 1);
    size_t rootLength = strlen(root);
    if (ops.isLink(root))
        return true;
    for (size_t i = rootLength; i < length; ++i) {
        if (plan.lead && plan.lead[(uint8_t)prefix[i]] && prefix[i + 1]) {
            ++i;
            continue;
        }
        if (prefix[i] != '\\' || i == rootLength)
            continue;
        prefix[i] = 0;
        bool link = ops.isLink(prefix);
        prefix[i] = '\\';
        if (link)
            return true;
    }
    return false;
}

static void RemoveFile(UninstallPlan& plan, const UninstallOps& ops, PlanItem& item)
{
    if (PassesThroughLink(plan, ops, plan.Text(item)))
        item.state = ITEM_SKIPPED;
    else
        item.state = StateOf(ops.deleteFile(plan.Text(item)));
}

namespace {
struct FolderOrder {
    uint32_t length, index;
};
}  // namespace

// Longest path first, so that a folder goes before the folder that holds
// it; equal lengths in log order.
static int CompareFolders(const void* a, const void* b)
{
    const FolderOrder& x = *(const FolderOrder*)a;
    const FolderOrder& y = *(const FolderOrder*)b;
    if (x.length != y.length)
        return x.length > y.length ? -1 : 1;
    return x.index < y.index ? -1 : x.index > y.index ? 1 : 0;
}

static void RemoveFolders(UninstallPlan& plan, const UninstallOps& ops)
{
    uint32_t folders = 0;
    for (uint32_t i = 0; i < plan.count; ++i)
        folders += plan.items[i].kind == LOG_DIR && plan.items[i].state == ITEM_PENDING;
    if (folders == 0)
        return;
    FolderOrder* order = (FolderOrder*)malloc(sizeof(FolderOrder) * folders);
    if (!order) {
        for (uint32_t i = 0; i < plan.count; ++i) {
            if (plan.items[i].kind == LOG_DIR && plan.items[i].state == ITEM_PENDING)
                plan.items[i].state = ITEM_LEFT;
        }
        return;
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i < plan.count; ++i) {
        const PlanItem& item = plan.items[i];
        if (item.kind == LOG_DIR && item.state == ITEM_PENDING)
            order[n++] = {item.length, i};
    }
    qsort(order, n, sizeof(FolderOrder), CompareFolders);
    for (uint32_t k = 0; k < n; ++k) {
        PlanItem& item = plan.items[order[k].index];
        const char* path = plan.Text(item);
        if (PassesThroughLink(plan, ops, path)) {
            item.state = ITEM_SKIPPED;
            continue;
        }
        item.state = StateOf(ops.removeEmptyFolder(path));
        // The product folder in the Start menu is shared by every tEvo
        // product (and a group folder may be another's too): other
        // products' shortcuts may rightly keep it.
        if (item.state == ITEM_LEFT && plan.StartMenuFolderOf(path) &&
            !PathIsInside(path, plan.installDir, plan.lead))
            item.state = ITEM_SHARED;
    }
    free(order);
}

// The key of the entry, then each parent below "...\Uninstall" that is
// left without subkeys and values (a title with a backslash made them).
static void RemoveKey(UninstallPlan& plan, const UninstallOps& ops, PlanItem& item)
{
    const bool user = item.kind == LOG_USERKEY;
    item.state = StateOf(ops.deleteKey(user, plan.Text(item), false));
    if (item.state == ITEM_LEFT)
        return;
    char key[KEY_PATH_CAPACITY];
    memcpy(key, plan.Text(item), item.length + 1);
    for (;;) {
        uint32_t parent = ParentLength(key, plan.lead);
        if (parent == 0)
            return;
        key[parent] = 0;
        if (!TitleOfUninstallKey(key, plan.lead) || ops.deleteKey(user, key, true) == REMOVE_FAILED)
            return;
    }
}

// The publisher folder "tEvo" that the setup made above the install
// folder goes once the product's removal left it empty. Only an empty
// folder is ever removed: another product's folder in it keeps it.
static void RemovePublisherFolder(const UninstallPlan& plan, const UninstallOps& ops)
{
    if (plan.publisherDir[0] && !ops.isLink(plan.publisherDir))
        ops.removeEmptyFolder(plan.publisherDir);
}

void RunRemoval(UninstallPlan& plan, const UninstallOps& ops)
{
    bool fileLeft = false;
    for (uint32_t i = 0; i < plan.count; ++i) {
        PlanItem& item = plan.items[i];
        if (item.kind == LOG_FILE && item.state == ITEM_PENDING && (int32_t)i != plan.logItem) {
            RemoveFile(plan, ops, item);
            fileLeft |= item.state == ITEM_LEFT;
        }
    }
    if (plan.logItem >= 0) {
        PlanItem& log = plan.items[plan.logItem];
        if (fileLeft)
            log.state = ITEM_KEPT;
        else
            RemoveFile(plan, ops, log);
    }
    RemoveFolders(plan, ops);
    RemovePublisherFolder(plan, ops);
    for (uint32_t i = 0; i < plan.count; ++i) {
        PlanItem& item = plan.items[i];
        if (!IsKeyRecord(item.kind) || item.state != ITEM_PENDING)
            continue;
        // Kept for the uninstall to run again, when it is there to keep.
        if (fileLeft)
            item.state =
                ops.hasKey(item.kind == LOG_USERKEY, plan.Text(item)) ? ITEM_KEPT : ITEM_GONE;
        else
            RemoveKey(plan, ops, item);
    }
}

bool RemovedEverything(const UninstallPlan& plan)
{
    for (uint32_t i = 0; i < plan.count; ++i) {
        ItemState state = plan.items[i].state;
        if (state != ITEM_REMOVED && state != ITEM_GONE && state != ITEM_SHARED)
            return false;
    }
    return true;
}
