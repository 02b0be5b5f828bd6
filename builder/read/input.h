#pragma once
#include <stdint.h>

#include <string>
#include <vector>

// Reads a package file or a setup program carrying one. On failure `error`
// is one line naming the file and the problem.
bool ReadPackageInput(const std::string& path, std::vector<uint8_t>& package, std::string& error);
