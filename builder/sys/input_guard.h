#pragma once
// Guards that run before a command reads or writes anything: inputs must be
// regular files, and an output must be none of the inputs and must not lie
// inside a folder being packed. Files are compared by device and inode, so
// links, "..", and other spellings of the same path do not get around them.
#include <string>
#include <vector>

// A file input: refused when it is missing or not a regular file (a FIFO,
// socket, device or folder). Only looked at, never opened.
bool CheckRegularInput(const std::string& path, std::string& error);

// The folder `output` goes into exists, is a folder and may be written in:
// checked first, so a command that cannot write its result says so before
// it reads or codes anything.
bool CheckOutputFolder(const std::string& output, std::string& error);

// `output` is a file the command will write. Refused when it is one of
// `inputFiles`, or when it (or the folder it would be written in) lies
// inside one of `inputFolders`.
bool CheckOutputApart(const std::string& output, const std::vector<std::string>& inputFiles,
                      const std::vector<std::string>& inputFolders, std::string& error);

// True when `path` (which need not exist; its folder must) is `folder` or
// lies below it, after following every link.
bool LiesInside(const std::string& path, const std::string& folder);
