#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "builder/compress/block_format.h"

// Greedy parse with one step of lazy evaluation over hash chains: the quick
// choice of literal stretches and matches for the "fast" level. Parses the
// bytes from `begin` to `end`; the 32 KiB before `begin` serve as match sources.
std::vector<ParseStep> FastParse(const uint8_t* data, size_t begin, size_t end,
                                 unsigned symbolWidth);
