#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "builder/compress/block_format.h"
#include "builder/compress/match_finder.h"

// The cheapest sequence of literal stretches and matches over the bytes from
// `begin` to `end`, given the longest match at every position (bytes before
// `begin` serve only as match sources) and the literal symbol width.
// A stretch of k literals costs k * width + 7 bits per started run of 63.
// Every match found for a position below `end` must end by `end`.
std::vector<ParseStep> OptimalParse(const LongestMatches& matches, size_t begin, size_t end,
                                    unsigned symbolWidth);
