#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "package/code_filter.h"

// The machine code of a file, as the file's own headers say: for a PE
// image (a program or DLL) built for x86 or x64, the filter for its machine
// and the file bytes of its sections marked as code or executable, in order
// and with overlaps cut away. Anything else, a damaged header included, has
// no ranges. Data is never guessed to be code: the filter is only worth
// its head where the bytes really are instructions.
struct ProgramCode {
    uint8_t filter = 0;  // CODE_FILTER_X86 or CODE_FILTER_X64, with ranges
    std::vector<CodeRange> ranges;
};
ProgramCode FindProgramCode(const uint8_t* data, size_t n);
