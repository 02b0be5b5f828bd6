#pragma once
#include <string>
#include <vector>

// A file to pack: its path inside the package (backslashes) and on disk.
struct PackFile {
    std::string packagePath;
    std::string diskPath;
    uint64_t size;
    std::string linkTarget;  // for a symbolic link: the file it leads to
};

// Every regular file below `folder`: the files directly in a folder (sorted
// by name, bytewise) before those of its subfolders (also sorted). Fails with
// a one-line error for an unreadable folder or a name the installer could not
// write on Windows. Names are kept as they are on disk (UTF-8 on most hosts).
bool ScanFolder(const std::string& folder, std::vector<PackFile>& files, std::string& error);
