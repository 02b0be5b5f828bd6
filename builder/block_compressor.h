#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

// How hard the builder works to shrink a node's data.
enum class CompressLevel {
    Store,      // never compress
    Fast,       // greedy/lazy match finder
    Best,       // optimal parse over all matches
    Reference,  // exhaustive search, slow: the true optimum, for tests and benchmarks
};

// Codes `data` as one compressed block in the installer's block format.
// The result may be larger than the input; the caller stores the node plain
// then (and always for n <= 32, which the reader never decodes).
std::vector<uint8_t> PackBlock(const uint8_t* data, size_t n, CompressLevel level);
