#pragma once
#include <stdint.h>

#include "install/file_target.h"

struct PackageNode;

enum ExtractResult {
    EXTRACT_OK = 0,
    EXTRACT_OPEN_FAILED,  // also: the output path did not fit its field
    EXTRACT_WRITE_SHORT,
};

// Called once the output file is open (created or emptied), before any of
// its bytes are written.
struct FileOpened {
    void (*call)(void* context);
    void* context;
};

// The two file-system calls the extraction makes, so that the loop runs the
// same on Windows (CreateDirectoryA) and in host tests (a recording fake).
struct FileSystemOps {
    void (*makeDirectory)(const char* path);  // result ignored: it may exist
    // Opens the file (create or truncate), calls `opened`, writes the bytes.
    ExtractResult (*writeFile)(const char* path, const uint8_t* data, uint32_t size,
                               const FileOpened& opened);
};

// Writes `size` bytes to a new or truncated file.
ExtractResult WriteWholeFile(const char* path, const uint8_t* data, uint32_t size);
ExtractResult WriteWholeFile(const char* path, const uint8_t* data, uint32_t size,
                             const FileOpened& opened);

// Writes every NODE_FILE child of the package root below the install
// directory, in package order. Each file's records reach the log on disk
// once the file is open and before its first byte is written, so that no
// file of the product is ever on disk unnamed, whatever stops the install:
// a short write leaves a partial file that its record names. A file that
// cannot be opened was not made, and gets no record.
// Stops at the first failure; `failedPath` then names the file for the
// message (cut to fit: it is only shown).
ExtractResult ExtractFiles(const PackageNode& root, const char* installDir,
                           const FileSystemOps& ops, char* failedPath, uint32_t failedPathSize);

const uint32_t MESSAGE_SIZE = 1024;  // holds the longest output path with its text

// The text of the write-failure message box.
void FormatWriteFailure(char* dest, uint32_t destSize, ExtractResult kind, const char* path);
