#pragma once
// The one reading of an "icon=" value, "program[ arguments][,name]", for the
// shortcut, the completion dialog's launch and the builder's checks.
#include <stdint.h>

struct IconEntry {
    // The target, program and arguments, ends at the first comma (or the
    // value's end); the program ends at the target's first blank.
    uint32_t targetLength;
    uint32_t programLength;
    // With a comma the shortcut's name is the text after it; without one it
    // is the whole value.
    bool hasName;
    uint32_t nameStart;
    uint32_t nameLength;
};

IconEntry SplitIconEntry(const char* value, uint32_t length);
