#pragma once
#include <stdint.h>

#include "shared/log_reader.h"
#include "shared/path_rules.h"

// What became of one record of the log.
enum ItemState : uint8_t {
    ITEM_PENDING,
    ITEM_REMOVED,
    ITEM_GONE,     // was not there any more
    ITEM_LEFT,     // could not be removed: in use, denied, or a folder that still holds files
    ITEM_SKIPPED,  // outside the product's folders (or no plain path): never touched
    ITEM_KEPT,    // the log and the entry, kept while files are left so the uninstall can run again
    ITEM_SHARED,  // a Start-menu folder that still holds other products' shortcuts
};

struct PlanItem {
    LogRecordKind kind;
    ItemState state;
    uint32_t text;  // offset in UninstallPlan::texts of the plain path or key,
                    // or of the record's value as written when it is skipped
    uint32_t length;
    uint32_t next;  // the item (index + 1) added before it to its hash chain, or 0
};

// The records of one log, each once, checked against the folders and the
// key an uninstall may touch. Storage grows with the log (malloc); Free
// releases it. Constant-initialisable, so it needs no constructor run.
struct UninstallPlan {
    // The small fields come first: near the start of the record each is
    // reached with a one-byte offset, which keeps the code that uses them short.
    LeadByteTable lead;
    char* texts;
    uint32_t textsLength, textsCapacity;
    PlanItem* items;
    uint32_t count, capacity;
    // For repeats: the last item (index + 1) added to each hash chain, 0 for
    // none; SLOT_COUNT of them, made with the first record.
    static const uint32_t SLOT_COUNT = 4096;
    uint32_t* slots;
    bool outOfMemory;
    int32_t logItem;      // the "file=" record that names the log itself, or -1
    uint32_t groupCount;  // of groupDirs

    // The folder that holds the log: the install directory.
    char installDir[PATH_CAPACITY];
    char logPath[PATH_CAPACITY];
    // The Start-menu product folder "<Programs>\tEvo"; empty when unknown.
    char startMenuDir[PATH_CAPACITY];
    // The Programs folder itself, plain; empty when unknown.
    char programsDir[PATH_CAPACITY];
    // Start-menu folders of the product's own (a setup's "group="): each a
    // folder directly in the Programs folder that a "dir=" record of the log
    // names, taken as the record is added, so the shortcut records after it
    // are let in. Never the Programs folder itself, nothing deeper or
    // elsewhere; a few, for an upgrade that changed its folder.
    static const uint32_t MAX_GROUP_DIRS = 4;
    char groupDirs[MAX_GROUP_DIRS][PATH_CAPACITY];
    // The Windows directory, plain, where the uninstallers that every tEvo
    // product of an architecture shares lie; no uninstall removes them.
    // Empty when unknown.
    char windowsDir[PATH_CAPACITY];
    // The publisher folder "<Program Files>\tEvo" when the install folder
    // lies directly in it; removed once the uninstall leaves it empty.
    char publisherDir[PATH_CAPACITY];

    // Sets the folders from the log's full path, the Programs folder and the
    // Windows directory (either may be null). False when the log path is not
    // a full path with a folder part.
    bool Begin(const char* logFullPath, const char* programsFolder, const char* windowsDir,
               LeadByteTable leadBytes);
    // Sets publisherDir, and answers true, when the install folder's parent
    // is the folder "tEvo" directly in `programFilesDir` (which may be
    // null); after Begin. A system with 32- and 64-bit programs has two
    // program files folders: each may be tried in turn.
    bool SetProgramFiles(const char* programFilesDir);
    // Adds one record of the log; a repeat of an earlier one is dropped.
    void Add(LogRecordKind kind, const char* value, uint32_t length);
    // A LogRecordSink that adds to the plan given as its context.
    static void TEVO_CALLBACK AddRecord(void* plan, LogRecordKind kind, const char* value,
                                        uint32_t length);

    const char* Text(const PlanItem& item) const { return texts + item.text; }
    // The Start-menu folder (tEvo's or a group's) that holds the plain path,
    // or null when none does.
    const char* StartMenuFolderOf(const char* path) const;
    // The index of the record that a log line of this kind and value would
    // give, when the plan holds it and would act on it (its checks passed);
    // -1 otherwise. Matching is on the plain form, so two spellings of one
    // path are one record.
    int32_t Find(LogRecordKind kind, const char* value, uint32_t length) const;
    // The product's title: the part after "...\Uninstall\" of the last key
    // record inside that key, else the install folder's name.
    void Title(char* out, uint32_t size) const;
    void Free();

private:
    // The item (index + 1) that holds this record (plain form, or as
    // written when it is skipped), or 0; `chain` gets the start of its chain.
    uint32_t Lookup(LogRecordKind kind, const char* text, uint32_t length, bool plain,
                    uint32_t*& chain) const;
};
