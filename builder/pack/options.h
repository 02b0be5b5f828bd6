#pragma once
// Option values of pack (and of setup, which packs too).
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "builder/compress/block_compressor.h"

// A seed in decimal, or in hexadecimal after "0x". Leading zeros are
// decimal: "010" is ten.
bool ParseSeed(const std::string& text, uint32_t& seed);

bool ParseLevel(const std::string& text, CompressLevel& level);

// The block format pack and setup write unless told (--format).
const unsigned kDefaultBlockFormat = 2;
bool ParseBlockFormat(const std::string& text, unsigned& format);

// The line pack ends with: the package, its files, input and package size,
// the ratio and the time.
// `what` names the output: "package" or "setup".
std::string PackSummary(const std::string& output, size_t files, uint64_t inputBytes,
                        uint64_t outputBytes, const char* what, double seconds);
