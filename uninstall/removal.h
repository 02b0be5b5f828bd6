#pragma once
#include "shared/uninstall_plan.h"

enum RemoveResult {
    REMOVE_DONE,
    REMOVE_GONE,  // it was not there
    REMOVE_FAILED,
};

// The calls the removal makes, so that it runs the same on Windows and in
// host tests (a fake file system and registry).
struct UninstallOps {
    RemoveResult (*deleteFile)(const char* path);
    // Removes a folder only when it is empty: never a recursive delete.
    RemoveResult (*removeEmptyFolder)(const char* path);
    // A junction or symbolic link: a path through one may lead anywhere.
    bool (*isLink)(const char* path);
    // Deletes a key below HKEY_LOCAL_MACHINE (HKEY_CURRENT_USER with
    // `userKey`) that has no subkeys; with `onlyWhenEmpty`, only when it has
    // no values either.
    RemoveResult (*deleteKey)(bool userKey, const char* keyPath, bool onlyWhenEmpty);
    // True when the product's entry at this key path is there.
    bool (*hasKey)(bool userKey, const char* keyPath);
};

// Removes what the plan names, in this order: every file but the log, the
// log, the folders deepest first (longest path first), the publisher folder
// when it is left empty, then the key of the
// entry and each parent key below "...\Uninstall" that it leaves empty.
// When a file cannot be removed, the log and the entry stay (ITEM_KEPT) so
// that the uninstall can run again once the file is free.
void RunRemoval(UninstallPlan& plan, const UninstallOps& ops);

// True when every record was removed or was already gone (a Start-menu
// folder that other products still use counts as done).
bool RemovedEverything(const UninstallPlan& plan);
