#include "install/extract_files.h"

#include <stdio.h>
#include <string.h>

#include "install/fixed_text.h"
#include "install/folder_levels.h"
#include "install/uninstall_log.h"
#include "package/file_entry.h"
#include "package/package_node.h"
#include "package/package_stream.h"
#include "package/safe_path.h"
#include "shared/open_path.h"

// Files go out in pieces copied through one reused buffer. Handing the
// freshly expanded package memory to the system whole makes the kernel take
// its first look at those pages, which on virtual machines costs several
// times a copy in the program (measured under Wine: a 100 MB file written in
// a fifth of the time); the copy costs little anywhere.
static uint8_t g_writeBuffer[256 * 1024];

static bool TEVO_CALLBACK WritePieces(void* file, const uint8_t* data, uint32_t size)
{
    bool whole = true;
    for (uint32_t done = 0; done < size && whole;) {
        uint32_t piece = size - done;
        if (piece > sizeof(g_writeBuffer))
            piece = sizeof(g_writeBuffer);
        memcpy(g_writeBuffer, data + done, piece);
        whole = fwrite(g_writeBuffer, 1, piece, (FILE*)file) == piece;
        done += piece;
    }
    return whole;
}

namespace {
// A sink that tells the progress of each piece it passed on.
struct CountedSink {
    StreamSink sink;
    void* context;
    const ExtractProgress* progress;

    static bool TEVO_CALLBACK Take(void* self, const uint8_t* bytes, uint32_t n)
    {
        const CountedSink& counted = *(const CountedSink*)self;
        if (!counted.sink(counted.context, bytes, n))
            return false;
        if (counted.progress->bytesWritten)
            counted.progress->bytesWritten(counted.progress->context, n);
        return true;
    }
};
}  // namespace

bool FileContents::Produce(StreamSink sink, void* context, bool* damaged) const
{
    *damaged = false;
    CountedSink counted = {sink, context, progress};
    if (progress) {
        sink = CountedSink::Take;
        context = &counted;
    }
    if (!node->deferred)
        return node->Size() == 0 || sink(context, node->Data(), node->Size());
    BlockFailure failure = BLOCK_EXPANDS;
    if (stream && stream->Expand(*node, sink, context, &failure))
        return true;
    *damaged = !stream || failure != BLOCK_EXPANDS;
    return false;
}

ExtractResult WriteFileContents(const char* path, const FileContents& contents)
{
    FILE* file = OpenPath(path, "wb");
    if (!file)
        return EXTRACT_OPEN_FAILED;
    bool damaged = false;
    bool whole = contents.Produce(WritePieces, file, &damaged);
    // A failed close can lose the last buffered bytes: that is a short write too.
    whole = fclose(file) == 0 && whole;
    return damaged ? EXTRACT_DAMAGED : whole ? EXTRACT_OK : EXTRACT_WRITE_SHORT;
}

ExtractResult WriteWholeFile(const char* path, const uint8_t* data, uint32_t size)
{
    FILE* file = OpenPath(path, "wb");
    if (!file)
        return EXTRACT_OPEN_FAILED;
    bool whole = WritePieces(file, data, size);
    whole = fclose(file) == 0 && whole;
    return whole ? EXTRACT_OK : EXTRACT_WRITE_SHORT;
}

// Creates every folder level of the directory part from the top, so that
// nested folders need no earlier file to have made their parents.
static void MakeDirectoryLevels(const FileSystemOps& ops, const char* installDir,
                                const char* directoryPart)
{
    const uint32_t length = (uint32_t)strlen(directoryPart);
    uint32_t level = 0;
    do {
        level = DeeperFolderLevel(directoryPart, length, level);
        char path[OUTPUT_PATH_SIZE];
        if (FixedText(path, sizeof(path), TEXT_REFUSE)
                .Append(installDir)
                .AppendChar('\\')
                .AppendPart(directoryPart, level)
                .Fits())
            ops.makeDirectory(path);
    } while (level < length);
}

// One record for each folder level of the directory part, deepest first.
static void LogDirectoryLevels(const char* installDir, const char* directoryPart)
{
    const uint32_t length = (uint32_t)strlen(directoryPart);
    for (uint32_t level = length; level > 0; level = ParentFolderLevel(directoryPart, level)) {
        char folder[DIRECTORY_PART_SIZE];
        CopyTextPart(folder, sizeof(folder), directoryPart, level);
        UninstallLog::AddDir(installDir, folder);
    }
}

// The records of one file and the folders it lies in, on disk before any of
// them is made.
static void LogFileAhead(const char* installDir, const FileTarget& target)
{
    UninstallLog::AddFile(target.outputPath);
    if (target.directoryPart[0])
        LogDirectoryLevels(installDir, target.directoryPart);
    UninstallLog::Flush();
}

// The installed file nodes, in package order: the root's NODE_FILE
// children whose path stays inside the install directory.
static const PackageNode* NextInstalledFile(const PackageNode& root, int32_t* index,
                                            const char** relative, uint32_t* length)
{
    for (int32_t i = root.FindChild(NODE_FILE, (uint32_t)(*index + 1)); i >= 0;
         i = root.FindChild(NODE_FILE, (uint32_t)i + 1)) {
        const PackageNode* file = root.ChildAt((uint32_t)i);
        // The start-up check turns away unsafe packages; this keeps the
        // loop itself from ever writing outside the install directory.
        if (file && FileNodeInstallPath(*file, relative, length) == FILE_NODE_INSTALLED) {
            *index = i;
            return file;
        }
    }
    return nullptr;
}

uint64_t InstalledBytes(const PackageNode& root)
{
    uint64_t total = 0;
    int32_t index = -1;
    const char* relative;
    uint32_t length;
    while (const PackageNode* file = NextInstalledFile(root, &index, &relative, &length))
        total += file->Size();
    return total;
}

ExtractResult ExtractFiles(const PackageNode& root, const PackageReader* reader,
                           const char* installDir, const FileSystemOps& ops, char* failedPath,
                           uint32_t failedPathSize, const ExtractProgress* progress)
{
    // Only a package in the streamed form has stored files; the window
    // they expand through is taken here and let go when the files are out.
    PackageStream stream;
    if (reader && !stream.Open(root, *reader))
        return EXTRACT_OUT_OF_MEMORY;
    int32_t index = -1;
    const char* relative;
    uint32_t length;
    while (const PackageNode* file = NextInstalledFile(root, &index, &relative, &length)) {
        FileTarget target;
        ExtractResult result = EXTRACT_OPEN_FAILED;
        if (target.Compose(installDir, relative, length)) {
            LogFileAhead(installDir, target);
            if (target.directoryPart[0])
                MakeDirectoryLevels(ops, installDir, target.directoryPart);
            if (progress && progress->fileStarting)
                progress->fileStarting(progress->context, target.outputPath);
            result = ops.writeFile(target.outputPath,
                                   FileContents{file, reader ? &stream : nullptr, progress});
        }
        if (result != EXTRACT_OK) {
            // Only shown to the user: a cut path still tells which file.
            FixedText shown(failedPath, failedPathSize, TEXT_CUT_TO_FIT);
            if (target.outputPath[0])
                shown.Append(target.outputPath);
            else
                shown.Append(installDir).AppendChar('\\').AppendPart(relative, length);
            return result;
        }
        if (progress && progress->stopAfterFile && progress->stopAfterFile(progress->context))
            return EXTRACT_CANCELLED;
    }
    return EXTRACT_OK;
}

void FormatWriteFailure(char* dest, uint32_t destSize, ExtractResult kind, const char* path)
{
    if (kind == EXTRACT_DAMAGED || kind == EXTRACT_OUT_OF_MEMORY) {
        FixedText(dest, destSize, TEXT_CUT_TO_FIT)
            .Append(kind == EXTRACT_DAMAGED ? INSTALLER_DAMAGED_TEXT : NOT_ENOUGH_MEMORY_TEXT);
        return;
    }
    const char* advice =
        kind == EXTRACT_WRITE_SHORT
            ? ". You may be out of disk space. Please choose a different disk or free up some space."
            : ". Please choose a different directory.";
    // No printf: it would pull a whole formatter into the installer.
    FixedText(dest, destSize, TEXT_CUT_TO_FIT)
        .Append("Can't write the file ")
        .Append(path)
        .Append(advice);
}
