#include "builder/sys/folder_scan.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "builder/sys/file_system_calls.h"
#include "package/safe_path.h"

namespace {

// Names in a double-byte code page's own bytes (packed with --codepage raw)
// may hold a "\" or "|" as the second byte of a character: say so, since
// the name looks whole in the code page.
std::string TrailByteHint(const std::string& name)
{
    // Starts at the second byte, as a trail byte needs a lead before it. The bytes 0x83 0x5C give
    // a hint, while a "\" after an ASCII letter gives none, because the letter is below 0x81.
    for (size_t i = 1; i < name.size(); ++i) {
        const unsigned char lead = (unsigned char)name[i - 1], b = (unsigned char)name[i];
        if (lead >= 0x81 && (b == '\\' || b == '|')) {
            char hint[160];
            snprintf(hint, sizeof hint,
                     " (byte 0x%02X after 0x%02X: in a double-byte code page the second byte of a "
                     "character, which the installer still reads as \"%c\")",
                     b, lead, b);
            return hint;
        }
    }
    return std::string();
}

// The folder's entries but "." and "..", sorted, so that a package does not
// depend on the order the file system keeps.
bool ReadFolderNames(const std::string& diskFolder, std::vector<std::string>& names,
                     std::string& error)
{
    DIR* dir = opendir(diskFolder.c_str());
    if (!dir) {
        error = diskFolder + ": cannot read folder: " + strerror(errno);
        return false;
    }
    errno = 0;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    int readError = errno;
    closedir(dir);
    if (readError) {
        error = diskFolder + ": cannot read folder: " + strerror(readError);
        return false;
    }
    std::sort(names.begin(), names.end());
    return true;
}

bool ScanInto(const std::string& diskFolder, const std::string& packageFolder,
              std::vector<PackFile>& files, std::string& error)
{
    std::vector<std::string> names;
    if (!ReadFolderNames(diskFolder, names, error))
        return false;
    std::vector<std::string> subfolders;
    for (const std::string& name : names) {
        std::string disk = diskFolder + "/" + name;
        struct stat st;
        if (StatLink(disk.c_str(), &st) != 0) {
            error = disk + ": cannot read: " + strerror(errno);
            return false;
        }
        bool isLink = IsSymbolicLink(st);
        if (isLink && stat(disk.c_str(), &st) != 0) {
            error = disk + ": broken symbolic link";
            return false;
        }
        // Symbolic links to files are packed as the file; links to folders
        // are not followed, so a link loop cannot make the scan endless.
        if (!S_ISREG(st.st_mode) && !(S_ISDIR(st.st_mode) && !isLink))
            continue;
        if (const char* why = WhyNameIsNotPortable(name.data(), uint32_t(name.size()))) {
            error = disk + ": name cannot be installed on Windows: " + why + TrailByteHint(name);
            return false;
        }
        std::string packagePath = packageFolder.empty() ? name : packageFolder + "\\" + name;
        if (S_ISDIR(st.st_mode)) {
            subfolders.push_back(name);
            continue;
        }
        if (uint64_t(st.st_size) > 0xFFFFFFFFu) {
            error = disk + ": larger than 4 GiB, which a package cannot hold";
            return false;
        }
        std::string linkTarget;
        if (isLink && !ResolvePath(disk.c_str(), linkTarget))
            linkTarget.clear();
        files.push_back({packagePath, disk, uint64_t(st.st_size), linkTarget});
    }
    for (const std::string& name : subfolders) {
        std::string packagePath = packageFolder.empty() ? name : packageFolder + "\\" + name;
        if (!ScanInto(diskFolder + "/" + name, packagePath, files, error))
            return false;
    }
    return true;
}

}  // namespace

bool ScanFolder(const std::string& folder, std::vector<PackFile>& files, std::string& error)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        error = folder + ": cannot read folder: " + strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = folder + ": not a folder";
        return false;
    }
    // Trailing slashes are cut so that joined paths do not get a double one: "src//" becomes
    // "src", while "/" stays.
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return ScanInto(root, "", files, error);
}
