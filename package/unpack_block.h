#pragma once
#include <stdint.h>

#include "package/block_layout.h"
#include "package/keystream.h"

// Why a stored block does not expand.
enum BlockFailure {
    BLOCK_EXPANDS,
    BLOCK_OUT_OF_MEMORY,
    BLOCK_TOO_LARGE,  // the expansion would not fit 32-bit sizes
    BLOCK_CUT_OFF,    // the stored bytes end inside an item or a head (or before the end item)
    BLOCK_SYMBOL_OUTSIDE_ALPHABET,
    BLOCK_DISTANCE_BEFORE_START,  // a match reaches back before the first byte
    BLOCK_DISTANCE_BELOW_LENGTH,  // a match would copy bytes it is itself producing
    // The second format's own faults (package/solid_format.h).
    BLOCK_UNKNOWN_VERSION,      // a second-format block of a version this reader does not know
    BLOCK_UNKNOWN_TOKEN,        // a token kind the format does not have
    BLOCK_SIZES_DISAGREE,       // chunks that do not add up to the block's size or its stored bytes
    BLOCK_MATCH_PAST_CHUNK,     // a match that runs past the end of its chunk
    BLOCK_NOT_SOLID,            // its head does not say it is a second-format block
    BLOCK_UNKNOWN_CHUNK_KIND,   // a chunk neither raw nor coded
    BLOCK_STREAM_UNFINISHED,    // a coded chunk whose words or states do not end as coded
    BLOCK_UNKNOWN_FILTER,       // a code filter the format does not have
    BLOCK_BAD_CODE_RANGES,      // code ranges out of order, overlapping or past the expansion
    BLOCK_BAD_WINDOW,           // a window smaller or larger than the format allows
    BLOCK_DISTANCE_BEYOND_WINDOW,  // a match that reaches back further than the block's window
    BLOCK_WORDS_RUN_OUT,        // a coded chunk's payload ends before its tokens do
    BLOCK_UNREADABLE,           // its stored bytes could not be read (from the setup's own file)
};
const char* BlockFailureText(BlockFailure failure);

// Expands a stored block into a new buffer (from PackageAllocate) that the
// caller frees. Returns null on an allocation failure or an invalid block,
// and then says why in `failure` when given; never reads outside the n
// stored bytes nor writes outside its own output. The output is allocated
// once, at its exact size, after a quick pass has added up the items'
// lengths: growing it item by item copies the output over and over.
uint8_t* UnpackBlock(const uint8_t* stored, uint32_t n, uint32_t* expandedSize,
                     BlockFailure* failure = nullptr);

// The same for a block still scrambled as the package stores it, its first
// byte at package offset `offset`: the bytes are descrambled as they are
// read, so the load needs no descrambled copy of the stored block.
uint8_t* UnpackScrambledBlock(const uint8_t* scrambled, uint32_t n, const KeystreamTable& table,
                              uint32_t offset, uint32_t* expandedSize,
                              BlockFailure* failure = nullptr);

// The w-bit field (0..32) at bit `position` of a block of `length` bytes,
// least significant bit first. Bits past the end of the block read as 0.
uint32_t ReadBits(const uint8_t* block, uint32_t length, uint32_t position, uint32_t w);
