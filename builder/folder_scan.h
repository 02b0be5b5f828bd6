#pragma once
#include <string>
#include <vector>

// A file to pack: its path inside the package (backslashes) and on disk.
struct PackFile {
    std::string packagePath;
    std::string diskPath;
    uint64_t size;
};

// Every regular file below `folder`: the files directly in a folder (sorted
// by name, bytewise) before those of its subfolders (also sorted). Fails with
// a one-line error for an unreadable folder or a name the installer could not
// write on Windows.
bool ScanFolder(const std::string& folder, std::vector<PackFile>& files, std::string& error);

// Why a file or folder name cannot become part of an installed path, or null.
const char* WhyNameIsNotPortable(const std::string& name);
