#pragma once
// CRC-32C by the fastest way this processor has: its crc32 instruction
// where there is one (crc32_instruction.h), else tables (crc32c_tables.h).
// Both give the same result for the same start value and bytes.
#include <stddef.h>
#include <stdint.h>

#include "package/crc32c_tables.h"

uint32_t UpdateCrc32c(uint32_t crc, const void* data, size_t size);
