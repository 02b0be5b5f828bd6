#pragma once
#include <stdint.h>

#include "shared/path_rules.h"

enum TypedDirectoryResult {
    TYPED_DIRECTORY_OK,
    // "D:Apps" or "\Apps": relative to a current folder the user never sees;
    // or no folder at all: empty, a wildcard, a climb above the drive.
    TYPED_DIRECTORY_NOT_FULL,
    TYPED_DIRECTORY_TOO_LONG,  // resolved, it does not fit `size`
    // A drive's root or the Windows directory: the product's log and its
    // uninstall would share them with everything else there.
    TYPED_DIRECTORY_SYSTEM_FOLDER,
};

// Makes the install directory of what was typed into the directory field,
// in plain form: every path the setup writes into the log, the entry and
// the shortcuts starts with it, and the uninstaller compares them in that
// form. '/' is a separator as Windows takes it, written as '\'; "." and
// ".." parts, doubled and trailing separators go (shared/path_rules.h).
// A full path ("C:\...", "\\server\share\...") stands as typed otherwise. A
// relative one ("MyApp", "Vendor\App") is a folder below `parent`, the
// folder the dialog proposed the product's folder in, so a product is never
// installed into the setup's own current folder. A path relative to a
// drive's current folder or to the current drive's root has no parent the
// user chose and is refused. `windowsDir` may be null. `dest` is empty
// unless the result is TYPED_DIRECTORY_OK.
TypedDirectoryResult ResolveTypedDirectory(const char* typed, const char* parent,
                                           const char* windowsDir, LeadByteTable lead, char* dest,
                                           uint32_t size);
