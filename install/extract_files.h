#pragma once
#include <stdint.h>

#include "install/file_target.h"

struct PackageNode;

enum ExtractResult {
    EXTRACT_OK = 0,
    EXTRACT_OPEN_FAILED,  // also: the output path did not fit its field
    EXTRACT_WRITE_SHORT,
};

// The two file-system calls the extraction makes, so that the loop runs the
// same on Windows (CreateDirectoryA) and in host tests (a recording fake).
struct FileSystemOps {
    void (*makeDirectory)(const char* path);  // result ignored: it may exist
    // Creates or truncates the file and writes the bytes.
    ExtractResult (*writeFile)(const char* path, const uint8_t* data, uint32_t size);
};

// Writes `size` bytes to a new or truncated file.
ExtractResult WriteWholeFile(const char* path, const uint8_t* data, uint32_t size);

// Writes every NODE_FILE child of the package root below the install
// directory, in package order. Each file's records, and those of the
// folders it needs, reach the log on disk before the folders and the file
// are made, so that nothing of the product is ever on disk unnamed, whatever
// stops the install (a kill, a power cut after the system wrote out the
// log, a full disk): a record may name a file that never came to be, which
// an uninstall finds already gone.
// Stops at the first failure; `failedPath` then names the file for the
// message (cut to fit: it is only shown).
ExtractResult ExtractFiles(const PackageNode& root, const char* installDir,
                           const FileSystemOps& ops, char* failedPath, uint32_t failedPathSize);

const uint32_t MESSAGE_SIZE = 1024;  // holds the longest output path with its text

// The text of the write-failure message box.
void FormatWriteFailure(char* dest, uint32_t destSize, ExtractResult kind, const char* path);
