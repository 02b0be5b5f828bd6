#pragma once
#include <stdint.h>

// Walks the folders that make up an install directory text, parents first:
// the text before every backslash that follows the first one, then the whole
// text. The part before the first backslash (a drive such as "c:") is never
// given by itself, and no other separator counts.
struct FolderChain {
    const char* text = nullptr;
    uint32_t length = 0;
    uint32_t position = 0;   // where the search for the next backslash goes on
    bool wholeGiven = false;

    void Start(const char* path);
    // The length of the next prefix of the text to create; false when done.
    bool Next(uint32_t* prefixLength);
};
