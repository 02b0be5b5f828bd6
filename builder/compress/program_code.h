#pragma once
#include <stdint.h>
#include <vector>

#include "package/code_filter.h"

// The machine code of a node, for the encoder: the filter for its machine
// and the ranges of its bytes that are instructions, in order and apart. No
// ranges: the node is not coded through the filter.
struct ProgramCode {
    uint8_t filter = 0;  // CODE_FILTER_X86 or CODE_FILTER_X64, with ranges
    std::vector<CodeRange> ranges;
};
