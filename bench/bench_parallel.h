#pragma once
#include <vector>

#include "bench/bench_corpus.h"

// The rows that run whole programs on every core, side by side on the same
// corpus and thread count: tevo-build pack against pigz, xz and zstd, pack on
// all cores against pack on one, and pack's peak memory against its input.
// Times are wall-clock here: CPU time cannot show what threads gain.
void ParallelRows(const std::vector<CorpusFile>& corpus);
