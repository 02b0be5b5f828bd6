#pragma once
#include <stdint.h>

enum TypedDirectoryResult {
    TYPED_DIRECTORY_OK,
    // "D:Apps" or "\Apps": relative to a current folder the user never sees.
    TYPED_DIRECTORY_NOT_FULL,
    TYPED_DIRECTORY_TOO_LONG,  // resolved, it does not fit `size`
};

// Makes the install directory of what was typed into the directory field.
// '/' is a separator as Windows takes it, written as '\' (no code page has
// '/' as a trail byte). A full path ("C:\...", "\\server\share") stands as
// typed. A relative one ("MyApp", "Vendor\App") is a folder below `parent`,
// the folder the dialog proposed the product's folder in, so a product is
// never installed into the setup's own current folder. A path relative to
// a drive's current folder or to the current drive's root has no parent the
// user chose and is refused. An empty text stays empty: the folder chain
// then fails with the usual message.
TypedDirectoryResult ResolveTypedDirectory(const char* typed, const char* parent, char* dest,
                                           uint32_t size);
