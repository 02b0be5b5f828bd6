#pragma once
#include <stdint.h>

const uint32_t OUTPUT_PATH_SIZE = 512;
const uint32_t DIRECTORY_PART_SIZE = 256;

// Where one package file goes: its relative path split at the last
// backslash, and the full output path below the install directory.
struct FileTarget {
    char directoryPart[DIRECTORY_PART_SIZE];  // empty: the file lies in the install directory
    char outputPath[OUTPUT_PATH_SIZE];

    // The base name is the text after the last backslash. The directory part
    // is the text before it; a lone leading backslash gives an empty one, so
    // "\x.txt" lands directly in the install directory. False when a part
    // does not fit its field (both are then empty).
    bool Compose(const char* installDir, const char* relative, uint32_t length);
};
