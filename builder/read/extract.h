#pragma once
#include <stdint.h>
#include <string>
#include <vector>

#include "builder/sys/text_encoding.h"

struct PackageNode;
struct PackageReader;

// The load `extract` starts with: the installer's own reader; `error` says
// where and why a package does not load.
bool LoadPackageForExtract(const std::vector<uint8_t>& package, PackageNode& root,
                           std::string& error, PackageReader* reader = nullptr);

// Writes what a package holds below `folder`: script.txt, license.txt and
// uninstaller.bin (the first node of each key) and files/<path> for every
// file node, where the installer would write it (the same path rules).
// Checks the whole package and every path first, so a damaged package or a
// path that would land outside `folder` writes nothing. Warnings (file nodes
// without a path, paths without a zero byte) go to `warnings`, one line each.
// File names, the script and the licence are turned into UTF-8 for the host
// from `codePage` when given (raw writes their bytes as they are), else from
// the code page the package records, or 1252 when it records none.
// A checksum that does not match refuses the package, or with
// `ignoreChecksum` only warns.
bool ExtractPackage(const std::vector<uint8_t>& package, const std::string& folder,
                    std::string& error, std::vector<std::string>& warnings,
                    const CodePage* codePage = nullptr, bool ignoreChecksum = false);
