#pragma once
#include <stdint.h>

// Blocks of at most this many bytes are stored plain even when flagged compressed.
const uint32_t BLOCK_PLAIN_LIMIT = 32;

// Expands a stored block into a new malloc'ed buffer that the caller frees.
// Returns null on an allocation failure or an invalid block; never reads
// outside the n stored bytes nor writes outside its own output.
uint8_t* UnpackBlock(const uint8_t* stored, uint32_t n, uint32_t* expandedSize);
// The same, also reporting the output capacity the growth rule reached
// (initially 2n, on growth the need plus 256), for tests of that rule.
uint8_t* UnpackBlock(const uint8_t* stored, uint32_t n, uint32_t* expandedSize,
                     uint32_t* capacity);

// The w-bit field (0..32) at bit `position` of a block of `length` bytes,
// least significant bit first. Bits past the end of the block read as 0.
uint32_t ReadBits(const uint8_t* block, uint32_t length, uint32_t position, uint32_t w);
