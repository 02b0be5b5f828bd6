#include "shared/uninstall_plan.h"

#include <stdlib.h>
#include <string.h>

#include "shared/ascii_case.h"
#include "shared/windows_names.h"

// Adds a backslash and `name` to the plain folder in `path` (a field of
// PATH_CAPACITY); empties it when it does not fit or the folder is unknown.
static void AppendName(char* path, const char* name)
{
    size_t folderLength = strlen(path);
    if (folderLength > 0 && path[folderLength - 1] == '\\')
        --folderLength;  // a drive root
    size_t nameLength = strlen(name);
    if (!path[0] || folderLength + 1 + nameLength >= PATH_CAPACITY) {
        path[0] = 0;
        return;
    }
    path[folderLength] = '\\';
    memcpy(path + folderLength + 1, name, nameLength + 1);
}

// The plain form of `folder` in `dest` (a field of PATH_CAPACITY); empty
// when the folder is unknown (null) or has none.
static void PlainFolder(char* dest, const char* folder, LeadByteTable lead)
{
    dest[0] = 0;
    if (folder)
        NormalizePath(folder, (uint32_t)strlen(folder), dest, PATH_CAPACITY, lead);
}

bool UninstallPlan::Begin(const char* logFullPath, const char* programsFolder,
                          const char* windowsDir, LeadByteTable leadBytes)
{
    lead = leadBytes;
    logItem = -1;
    installDir[0] = 0;
    PlainFolder(logPath, logFullPath, lead);
    uint32_t parent = ParentLength(logPath, lead);
    if (parent == 0)
        return false;  // no full path, or no folder part
    memcpy(installDir, logPath, parent);
    installDir[parent] = 0;
    PlainFolder(programsDir, programsFolder, lead);
    memcpy(startMenuDir, programsDir, sizeof startMenuDir);
    AppendName(startMenuDir, TEVO_FOLDER_NAME);
    groupCount = 0;
    PlainFolder(this->windowsDir, windowsDir, lead);
    publisherDir[0] = 0;
    return true;
}

bool UninstallPlan::SetProgramFiles(const char* programFilesDir)
{
    publisherDir[0] = 0;
    char programFiles[PATH_CAPACITY];
    PlainFolder(programFiles, programFilesDir, lead);
    if (!programFiles[0])
        return false;
    uint32_t parent = ParentLength(installDir, lead);
    if (parent == 0)
        return false;
    char folder[PATH_CAPACITY];
    memcpy(folder, installDir, parent);
    folder[parent] = 0;
    uint32_t above = ParentLength(folder, lead);
    if (above == 0 || folder[parent - 1] == '\\')
        return false;  // the install folder lies in a drive's root
    const char* name = folder + above + (folder[above] == '\\' ? 1 : 0);
    char grandparent[PATH_CAPACITY];
    memcpy(grandparent, folder, above);
    grandparent[above] = 0;
    if (!SameText(name, TEVO_FOLDER_NAME, lead) || !SameText(grandparent, programFiles, lead))
        return false;
    memcpy(publisherDir, folder, parent + 1);
    return true;
}

// One of the uninstallers that products of either architecture share.
static bool IsSharedUninstaller(const UninstallPlan& plan, const char* path)
{
    const uint32_t parent = ParentLength(path, plan.lead);
    if (!plan.windowsDir[0] || parent != strlen(plan.windowsDir))
        return false;
    char folder[PATH_CAPACITY];
    memcpy(folder, path, parent);
    folder[parent] = 0;
    const char* name = path + parent + (path[parent] == '\\' ? 1 : 0);
    return SameText(folder, plan.windowsDir, plan.lead) &&
           (SameText(name, UNINSTALLER_FILE_NAME_X86, plan.lead) ||
            SameText(name, UNINSTALLER_FILE_NAME_X64, plan.lead));
}

const char* UninstallPlan::StartMenuFolderOf(const char* path) const
{
    if (startMenuDir[0] && PathIsInside(path, startMenuDir, lead))
        return startMenuDir;
    for (uint32_t i = 0; i < groupCount; ++i)
        if (PathIsInside(path, groupDirs[i], lead))
            return groupDirs[i];
    return nullptr;
}

// A "dir=" record naming a folder directly in the Programs folder makes that
// folder one of the product's Start-menu folders; true when it does so now.
// `path` is in plain form.
static bool TakeGroupFolder(UninstallPlan& plan, const char* path)
{
    const uint32_t length = (uint32_t)strlen(path);
    const uint32_t parent = ParentLength(path, plan.lead);
    if (plan.groupCount == UninstallPlan::MAX_GROUP_DIRS || length >= PATH_CAPACITY ||
        parent == 0 || path[parent - 1] == '\\' || strlen(plan.programsDir) != parent ||
        !PathIsInside(path, plan.programsDir, plan.lead) || plan.StartMenuFolderOf(path))
        return false;
    memcpy(plan.groupDirs[plan.groupCount++], path, length + 1);
    return true;
}

// A file must lie below one of the product's folders; a folder may be one of them.
static bool MayRemove(const UninstallPlan& plan, LogRecordKind kind, const char* path)
{
    const char* roots[] = {plan.installDir, plan.StartMenuFolderOf(path)};
    for (const char* root : roots) {
        if (!root || !root[0] || !PathIsInside(path, root, plan.lead))
            continue;
        if (kind == LOG_FILE && SameText(path, root, plan.lead))
            continue;
        if (kind == LOG_FILE && IsSharedUninstaller(plan, path))
            return false;
        return true;
    }
    return false;
}

// The plain form of a record's value, checked as the uninstaller checks it:
// a file or folder inside the product's folders, a key below "...\\Uninstall".
// False (the value is then skipped) for anything else; `text` then holds the
// plain path when there is one, else is empty.
static bool PlainRecord(const UninstallPlan& plan, LogRecordKind kind, const char* value,
                        uint32_t length, char* text)
{
    if (IsKeyRecord(kind))
        return NormalizeKeyPath(value, length, text, KEY_PATH_CAPACITY, plan.lead) &&
               TitleOfUninstallKey(text, plan.lead) != nullptr;
    return NormalizePath(value, length, text, LONG_PATH_CAPACITY, plan.lead) &&
           MayRemove(plan, kind, text);
}

// FNV-1a over the text without regard to ASCII case (trail bytes of a
// two-byte character as they are), and the record's kind.
static uint32_t HashOf(LogRecordKind kind, const char* text, uint32_t length, LeadByteTable lead)
{
    uint32_t hash = 2166136261u ^ (uint32_t)kind;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t c = (uint8_t)text[i];
        if (lead && lead[c] && i + 1 < length) {
            hash = (hash ^ c) * 16777619u;
            c = (uint8_t)text[++i];
        } else {
            c = AsciiLower(c);
        }
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

// Makes room for `needed` items, twice that many when it grows, so that
// adding one at a time costs a copy only now and then.
static bool Reserve(void** block, uint32_t* capacity, uint32_t needed, uint32_t itemSize)
{
    if (needed <= *capacity)
        return true;
    if (needed > 0x3FFFFFFFu / itemSize)
        return false;
    void* moved = realloc(*block, (size_t)needed * 2 * itemSize);
    if (!moved)
        return false;
    *block = moved;
    *capacity = needed * 2;
    return true;
}

uint32_t UninstallPlan::Lookup(LogRecordKind kind, const char* text, uint32_t length, bool plain,
                               uint32_t*& chain) const
{
    chain = &slots[HashOf(kind, text, length, lead) & (SLOT_COUNT - 1)];
    uint32_t at = *chain;
    for (; at; at = items[at - 1].next) {
        const PlanItem& seen = items[at - 1];
        if (seen.kind == kind && seen.length == length && (seen.state != ITEM_SKIPPED) == plain &&
            SameText(Text(seen), text, lead))
            break;
    }
    return at;
}

void UninstallPlan::Add(LogRecordKind kind, const char* value, uint32_t length)
{
    if (outOfMemory || length > LogReader::MAX_VALUE)
        return;
    // The plain form, or, for a record that is skipped, its value as written.
    char text[LogReader::MAX_VALUE + 1];
    bool plain = PlainRecord(*this, kind, value, length, text);
    // The record that makes a folder a group folder names a folder of the
    // product's, so it passes.
    if (kind == LOG_DIR && text[0] && TakeGroupFolder(*this, text))
        plain = true;
    if (plain) {
        length = (uint32_t)strlen(text);
    } else {
        memcpy(text, value, length);
        text[length] = 0;
    }
    const ItemState state = plain ? ITEM_PENDING : ITEM_SKIPPED;

    if (!slots)
        slots = (uint32_t*)calloc(SLOT_COUNT, sizeof(uint32_t));
    if (!slots) {
        outOfMemory = true;
        return;
    }
    uint32_t* chain;
    if (Lookup(kind, text, length, plain, chain))
        return;  // a repeat
    if (!Reserve((void**)&items, &capacity, count + 1, sizeof(PlanItem)) ||
        !Reserve((void**)&texts, &textsCapacity, textsLength + length + 1, 1)) {
        outOfMemory = true;
        return;
    }
    PlanItem& item = items[count];
    item.kind = kind;
    item.state = state;
    item.text = textsLength;
    item.length = length;
    item.next = *chain;
    memcpy(texts + textsLength, text, length + 1);
    textsLength += length + 1;
    if (kind == LOG_FILE && plain && logItem < 0 && SameText(text, logPath, lead))
        logItem = (int32_t)count;
    *chain = ++count;
}

int32_t UninstallPlan::Find(LogRecordKind kind, const char* value, uint32_t length) const
{
    char text[LogReader::MAX_VALUE + 1];
    if (!slots || length > LogReader::MAX_VALUE || !PlainRecord(*this, kind, value, length, text))
        return -1;
    uint32_t* chain;
    return (int32_t)Lookup(kind, text, (uint32_t)strlen(text), true, chain) - 1;
}

void TEVO_CALLBACK UninstallPlan::AddRecord(void* plan, LogRecordKind kind, const char* value,
                                            uint32_t length)
{
    ((UninstallPlan*)plan)->Add(kind, value, length);
}

void UninstallPlan::Title(char* out, uint32_t size) const
{
    if (size == 0)
        return;
    const char* title = nullptr;
    // The last: a log that an upgrade added to names the earlier versions'
    // keys first and the entry that runs it last.
    for (uint32_t i = 0; i < count; ++i) {
        const char* named = IsKeyRecord(items[i].kind) && items[i].state != ITEM_SKIPPED
                                ? TitleOfUninstallKey(Text(items[i]), lead)
                                : nullptr;
        if (named)
            title = named;
    }
    if (!title) {
        uint32_t parent = ParentLength(installDir, lead);
        title = installDir + parent + (parent > 0 && installDir[parent] == '\\' ? 1 : 0);
    }
    size_t length = strlen(title);
    if (length >= size)
        length = size - 1;  // only shown
    memcpy(out, title, length);
    out[length] = 0;
}

void UninstallPlan::Free()
{
    free(texts);
    free(items);
    free(slots);
    texts = nullptr;
    items = nullptr;
    slots = nullptr;
    textsLength = textsCapacity = count = capacity = 0;
}
