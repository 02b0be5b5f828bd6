#pragma once
#include <vector>

#include "bench/bench_corpus.h"

// The rows of the second block format against the solid coders installers
// are compared with: its package size against one xz -9e and one zstd
// --ultra -22 --long=27 stream over the whole corpus (and the first format's
// best), its coding time on every core against xz -9e on the same cores, and
// the installer's whole load of it against liblzma and zlib decoding in this
// process.
void SolidRows(const std::vector<CorpusFile>& corpus);

// A file of one byte value expands as a run of matches at distance 1; each
// should go at the speed of a fill: the row measures it beside memset of
// the same size.
void RunOfOneByteRow();
