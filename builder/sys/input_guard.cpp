/*
 * Checks input and output paths before work starts, so that a bad path gives a clear one-line
 * error and the output does not overwrite or land among what is being packed. Files and folders
 * are compared by device and index rather than by spelling, so "a/../b", links and differing case
 * do not hide a match. LiesInside walks up from a path through FolderChain, and CheckOutputApart
 * uses it for the input folders.
 */
#include "builder/sys/input_guard.h"

#include <string.h>

#include "builder/sys/file_system_calls.h"

namespace {

// The folder above `path`, or `path` itself at the top ("/", "C:\").
std::string FolderAbove(const std::string& path)
{
    size_t slash = path.size();
    while (slash > 0 && !IsHostPathSeparator(path[slash - 1]))
        --slash;
    if (slash == 0)
        return path;
    std::string parent = path.substr(0, slash - 1);
    if (parent.empty() || (parent.size() == 2 && parent[1] == ':'))
        parent += path[slash - 1];  // keep the root's separator
    return parent;
}

// Every folder from `path`'s own (the path itself when it is a folder) up to
// the root, by identity. Empty when the folder cannot be resolved.
std::vector<FileIdentity> FolderChain(const std::string& path)
{
    std::vector<FileIdentity> chain;
    struct stat st;
    std::string start = path;
    // Also taken for an existing plain file, whose chain likewise starts at the folder that holds
    // it.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // A file that may not exist yet: its folder, as given.
        start = FolderAbove(path);
        if (start == path)
            start = ".";
    }
    std::string folder;
    // Resolving first makes the path absolute and free of links, so that cutting off the last part
    // really leads to the parent folder.
    if (!ResolvePath(start.c_str(), folder))
        return chain;
    for (;;) {
        FileIdentity id;
        if (IdentifyFile(folder.c_str(), id))
            chain.push_back(id);
        std::string parent = FolderAbove(folder);
        // FolderAbove returns the root unchanged, which ends the walk.
        if (parent == folder)
            break;
        folder = parent;
    }
    return chain;
}

}  // namespace

// Looks just at the folder that will hold the output; the output itself need not exist.
bool CheckOutputFolder(const std::string& output, std::string& error)
{
    std::string folder = FolderAbove(output);
    if (folder == output)
        folder = ".";
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        error = output + ": cannot write there: the folder " + folder +
                (errno == ENOENT ? " does not exist" : std::string(": ") + strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = output + ": cannot write there: " + folder + " is not a folder";
        return false;
    }
#ifdef _WIN32
    // Mode 2 asks for write permission.
    const bool writable = _access(folder.c_str(), 2) == 0;
#else
    // Creating a file in a folder takes both write and search permission on it.
    const bool writable = access(folder.c_str(), W_OK | X_OK) == 0;
#endif
    if (!writable) {
        error = output + ": cannot write in the folder " + folder + ": " + strerror(errno);
        return false;
    }
    return true;
}

bool CheckRegularInput(const std::string& path, std::string& error)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file passes.
    if (stat(path.c_str(), &st) != 0) {
        error = path + ": cannot open: " + strerror(errno);
        return false;
    }
    if (S_ISREG(st.st_mode))
        return true;
    const char* kind = "not a regular file";
    if (S_ISDIR(st.st_mode))
        kind = "a folder";
#ifdef S_ISFIFO
    else if (S_ISFIFO(st.st_mode))
        kind = "a FIFO";
#endif
#ifdef S_ISSOCK
    else if (S_ISSOCK(st.st_mode))
        kind = "a socket";
#endif
    else if (S_ISCHR(st.st_mode))
        kind = "a device";
    // A named kind gets the explanation added, as in "x: is a FIFO, not a regular file"; the
    // general wording is not said twice.
    error =
        path + ": is " + kind + (strcmp(kind, "not a regular file") ? ", not a regular file" : "");
    return false;
}

// A folder counts as inside itself, because its chain starts with its own identity. A `folder`
// that cannot be identified gives false.
bool LiesInside(const std::string& path, const std::string& folder)
{
    FileIdentity folderId;
    if (!IdentifyFile(folder.c_str(), folderId))
        return false;
    for (const FileIdentity& id : FolderChain(path))
        if (id == folderId)
            return true;
    return false;
}

bool CheckOutputApart(const std::string& output, const std::vector<std::string>& inputFiles,
                      const std::vector<std::string>& inputFolders, std::string& error)
{
    FileIdentity outputId;
    // An output that does not exist yet has no identity and cannot be one of the inputs, so the
    // comparison is skipped. An input reached through another hard link is still recognised, as it
    // shares the same index.
    if (IdentifyFile(output.c_str(), outputId)) {
        for (const std::string& input : inputFiles) {
            FileIdentity inputId;
            if (IdentifyFile(input.c_str(), inputId) && inputId == outputId) {
                error = output + ": is the input " + input + "; writing it would destroy it";
                return false;
            }
        }
    }
    // Needed for a new output too: FolderChain starts from its parent folder when the file is not
    // there yet.
    for (const std::string& folder : inputFolders) {
        if (LiesInside(output, folder)) {
            error = output + ": lies inside the folder being packed, " + folder;
            return false;
        }
    }
    return true;
}
