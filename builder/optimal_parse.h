#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "builder/block_format.h"
#include "builder/match_finder.h"

// The cheapest sequence of literal stretches and matches over the n bytes,
// given the longest match at every position and the literal symbol width.
// A stretch of k literals costs k * width + 7 bits per started run of 63.
std::vector<ParseStep> OptimalParse(size_t n, const LongestMatches& matches, unsigned symbolWidth);
