#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

// For every position p, the longest match the block format allows there:
// a length up to 19 (and up to n - p) with a distance d, L <= d <= min(32767, p).
// Every shorter length from 4 up is then valid at the same distance, so the
// parser needs only this one pair per position. A length below 4 means no match.
struct LongestMatches {
    std::vector<uint8_t> length;
    std::vector<uint16_t> distance;
};

// Exact, fast: a binary search tree over the 19-byte strings of the window.
// `out` keeps its capacity from call to call, so packing many files does not
// fault in fresh pages for each.
void FindLongestMatches(const uint8_t* data, size_t n, LongestMatches& out);
// Nearly exact, about twice as fast: one tree walk a byte instead of two
// (see the .cpp for the rare cases it gives a shorter length). Every pair it
// reports is valid. `best` uses it.
void FindNearLongestMatches(const uint8_t* data, size_t n, LongestMatches& out);
// Exact, slow: tries every distance. For tests and benchmarks.
void FindLongestMatchesExhaustive(const uint8_t* data, size_t n, LongestMatches& out);
