#pragma once
#include <stdint.h>
#include <vector>

#include "builder/compress/program_code.h"

// The machine code of a file, as the file's own headers say: for a PE
// image (a program or DLL) built for x86 or x64, the filter for its machine
// and the file bytes of its sections marked as code or executable, in order
// and with overlaps cut away. Anything else, a damaged or cut header
// included, has no ranges. Data is never guessed to be code: the filter is
// only worth its head where the bytes really are instructions.
ProgramCode FindProgramCode(const std::vector<uint8_t>& file);
