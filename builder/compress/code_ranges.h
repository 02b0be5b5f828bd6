#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "package/code_filter.h"

// The stretches of a file that hold x86 or x64 machine code, as the file's
// own headers say: for a PE image (a program or DLL) built for either, the
// file bytes of its sections marked as code or executable, in order and
// with overlaps cut away. Anything else, a damaged header included, has
// none. Data is never guessed to be code: the filter is only worth its
// head where the bytes really are instructions.
std::vector<CodeRange> FindCodeRanges(const uint8_t* data, size_t n);
