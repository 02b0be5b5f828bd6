#pragma once
#include <stdint.h>

#include "install/file_target.h"
#include "package/solid_stream.h"

struct PackageNode;
struct PackageReader;
struct PackageStream;

enum ExtractResult {
    EXTRACT_OK = 0,
    EXTRACT_OPEN_FAILED,  // also: the output path did not fit its field
    EXTRACT_WRITE_SHORT,
    EXTRACT_DAMAGED,        // a stored file's block did not expand
    EXTRACT_OUT_OF_MEMORY,  // no memory for the window the files expand through
    EXTRACT_CANCELLED,      // the user stopped it between two files
};

// What the install step shows while it writes, and whether it stops: told
// of each file before it is written and of each piece once written, asked
// after each file. Any member may be null.
struct ExtractProgress {
    void* context;
    void (*fileStarting)(void* context, const char* path);
    void (*bytesWritten)(void* context, uint32_t n);
    bool (*stopAfterFile)(void* context);  // true: the install ends there, cancelled
};

// One file's bytes for the writer: in memory, or expanded from the package
// as they are written (a file of the streamed form).
struct FileContents {
    const PackageNode* node;
    PackageStream* stream;             // for a stored node
    const ExtractProgress* progress;  // told of each piece the sink took; may be null

    // Hands the bytes to `sink` in order, in one piece or many. False when
    // the sink refused, or the block did not expand (`damaged` then set).
    bool Produce(StreamSink sink, void* context, bool* damaged) const;
};

// The two file-system calls the extraction makes, so that the loop runs the
// same on Windows (CreateDirectoryA) and in host tests (a recording fake).
struct FileSystemOps {
    void (*makeDirectory)(const char* path);  // result ignored: it may exist
    // Creates or truncates the file and writes the contents.
    ExtractResult (*writeFile)(const char* path, const FileContents& contents);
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
// message (cut to fit: it is only shown). The files of a package in the
// streamed form are expanded from `reader`'s bytes as they are written,
// through one window; run again, it starts again from the first.
ExtractResult ExtractFiles(const PackageNode& root, const PackageReader* reader,
                           const char* installDir, const FileSystemOps& ops, char* failedPath,
                           uint32_t failedPathSize, const ExtractProgress* progress = nullptr);

// The bytes ExtractFiles writes: the files it installs, for a progress bar.
uint64_t InstalledBytes(const PackageNode& root);

// Writes the contents to a new or truncated file.
ExtractResult WriteFileContents(const char* path, const FileContents& contents);

// The setup's words for a package it cannot use.
const char* const INSTALLER_DAMAGED_TEXT = "The installer is damaged and cannot continue.";
const char* const NOT_ENOUGH_MEMORY_TEXT = "There is not enough memory to unpack this installation.";

const uint32_t MESSAGE_SIZE = 1024;  // holds the longest output path with its text

// The text of the write-failure message box.
void FormatWriteFailure(char* dest, uint32_t destSize, ExtractResult kind, const char* path);
