#pragma once
// CRC-32C by the processor's own crc32 instruction (SSE4.2), which computes
// exactly this polynomial several times as fast as tables can. The setup
// program must still run on processors without it, so UpdateCrc32c
// (crc32c.h) asks first and falls back to tables.
#include <stddef.h>
#include <stdint.h>

// True when this processor has the instruction (asked once).
bool Crc32InstructionAvailable();

// Call only when Crc32InstructionAvailable() said true. Same start value and
// result as UpdateCrc32c.
uint32_t UpdateCrc32cByInstruction(uint32_t crc, const void* data, size_t size);
