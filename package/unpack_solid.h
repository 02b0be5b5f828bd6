#pragma once
#include <stdint.h>

#include "package/keystream.h"
#include "package/solid_format.h"
#include "package/solid_history.h"
#include "package/unpack_block.h"

// Expands a second-format block into a new buffer (from PackageAllocate) that
// the caller frees, copying earlier bytes from `history` where the block
// says so, and adds the block to the history: the result itself, or for a
// block with code ranges, the filtered expansion (the result is then the
// unfiltered copy, and the history holds on to the filtered one). With a table, the
// stored bytes are still scrambled, their first byte at package offset
// `offset`. Returns null and says why in `failure` on an allocation failure
// or a damaged block; never reads outside the stored bytes and the history
// nor writes outside its own output.
uint8_t* UnpackSolidBlock(const uint8_t* stored, uint32_t n, const KeystreamTable* table,
                          uint32_t offset, SolidHistory& history, uint32_t* expandedSize,
                          BlockFailure* failure = nullptr);
