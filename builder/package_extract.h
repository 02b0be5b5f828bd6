#pragma once
#include <stdint.h>
#include <string>
#include <vector>

// Writes what a package holds below `folder`: script.txt, license.txt and
// uninstaller.bin (the first node of each key) and files/<path> for every
// file node. Checks the whole package and every path first, so a damaged
// package or a path that would land outside `folder` writes nothing.
// Warnings (file nodes without a path) go to `warnings`, one line each.
bool ExtractPackage(const std::vector<uint8_t>& package, const std::string& folder, std::string& error,
                    std::vector<std::string>& warnings);
