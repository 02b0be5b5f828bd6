#pragma once
#include <vector>

#include "bench/bench_corpus.h"

// tevo-bench --embed: the peak memory of `embed` and `setup` on a package of
// some hundred megabytes, against what docs/builder.md ("Threads and memory") says
// they need: the setup plus the stub for embed; the package, the stub, the
// files being coded and a fixed amount per thread for setup.
void EmbedRows(const std::vector<CorpusFile>& corpus);
