#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "builder/block_format.h"

// Greedy parse with one step of lazy evaluation over hash chains: the quick
// choice of literal stretches and matches for the "fast" level and for
// blocks too large for the optimal parse.
std::vector<ParseStep> FastParse(const uint8_t* data, size_t n, unsigned symbolWidth);
