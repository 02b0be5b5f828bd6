// tevo-bench: prints one table of figures, each measured against its
// baseline in the same run. Times are process CPU time, so other work on a
// shared machine disturbs them less than wall-clock time would.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zlib.h>
#ifdef TEVO_BENCH_XZ
#include <lzma.h>
#endif

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/bench_corpus.h"
#include "bench/bench_embed.h"
#include "bench/bench_parallel.h"
#include "bench/bench_run.h"
#include "bench/bench_solid.h"
#include "bench/bench_table.h"
#include "builder/compress/block_compressor.h"
#include "package/keystream.h"
#include "package/crc32c_tables.h"
#include "package/package_checksum.h"
#include "package/package_node.h"
#include "package/unpack_block.h"

namespace {

// Best of `runs` timings of f(), in seconds.
template <typename F> double Fastest(int runs, F f)
{
    // Starts above any real timing, so the first run replaces it. The minimum is kept rather than
    // the mean because disturbance from outside can only make a run slower.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        double start = CpuSeconds();
        f();
        best = std::min(best, CpuSeconds() - start);
    }
    return best;
}

double MBPerSecond(uint64_t bytes, double seconds)
{
    return bytes / seconds / 1e6;
}

// The result of one coder over the whole corpus. blocks[i] belongs to corpus[i]; ExpansionRow and
// SegmentRow index both with the same i, so no file may be skipped or reordered here. `bytes` is
// the coded total, not the input size.
struct Coded {
    std::vector<std::vector<uint8_t>> blocks;
    uint64_t bytes = 0;
    double seconds = 0;
};

// Times a single pass, unlike Fastest, because the blocks are kept and the slow coders would be
// costly to repeat. The time includes allocating and storing each block, which is the same burden
// for every coder passed in.
template <typename F> Coded CodeAll(const std::vector<CorpusFile>& corpus, F code)
{
    Coded c;
    double start = CpuSeconds();
    for (const CorpusFile& f : corpus) {
        c.blocks.push_back(code(f.bytes));
        c.bytes += c.blocks.back().size();
    }
    c.seconds = CpuSeconds() - start;
    return c;
}

std::vector<uint8_t> Zlib9(const std::vector<uint8_t>& in)
{
    // `size` goes in as the capacity and comes back as the length written. compressBound gives the
    // worst case, so incompressible input still fits before the buffer is cut to the real length.
    uLongf size = compressBound(uLong(in.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, in.data(), uLong(in.size()), 9);
    out.resize(size);
    return out;
}

#ifdef TEVO_BENCH_XZ
std::vector<uint8_t> Xz9(const std::vector<uint8_t>& in)
{
    // Sized for the worst case, as in Zlib9. The encoder advances `pos` from 0 to the end of what
    // it wrote, and with LZMA_CHECK_NONE no integrity check adds to the bytes or the time.
    std::vector<uint8_t> out(lzma_stream_buffer_bound(in.size()));
    size_t pos = 0;
    lzma_easy_buffer_encode(9, LZMA_CHECK_NONE, nullptr, in.data(), in.size(), out.data(), &pos,
                            out.size());
    out.resize(pos);
    return out;
}
#endif

// Loading the package as the setup does: descramble the stored bytes, expand
// every block, then check the checksum over the expanded tree. The checksum
// against the expansion, and its share of the whole load.
void LoadingRows(const std::vector<CorpusFile>& corpus, const Coded& best)
{
    uint64_t expandedBytes = 0;
    for (const CorpusFile& f : corpus)
        expandedBytes += f.bytes.size();
    // The blocks are joined end to end so that descrambling is timed as one call over the whole
    // stored size, not as many short ones.
    std::vector<uint8_t> stored;
    stored.reserve(best.bytes);
    for (const auto& block : best.blocks)
        stored.insert(stored.end(), block.begin(), block.end());
    auto table = std::make_unique<KeystreamTable>();
    table->Build(12345);
    // Only the time matters here: the expansion below reads best.blocks, so whatever repeated
    // calls leave in `stored` does not affect it.
    double descramble =
        Fastest(3, [&] { table->Apply(stored.data(), uint32_t(stored.size()), 8); });
    // UnpackBlock returns a malloc'd buffer that the caller must free. Allocation and release are
    // therefore part of the expansion time.
    double expand = Fastest(3, [&] {
        for (const auto& block : best.blocks) {
            uint32_t size = 0;
            free(UnpackBlock(block.data(), uint32_t(block.size()), &size));
        }
    });
    // Writing each result to a volatile keeps the compiler from dropping a checksum loop whose
    // value nothing else uses.
    volatile uint32_t sink = 0;
    double checksum = Fastest(3, [&] {
        uint32_t crc = CRC32C_START;
        for (const CorpusFile& f : corpus)
            crc = UpdateNodeChecksum(crc, NODE_FILE, f.bytes.data(), uint32_t(f.bytes.size()), 1);
        sink = crc;
    });
    // The fallback for processors without the crc32 instruction.
    double byTables = Fastest(3, [&] {
        uint32_t crc = CRC32C_START;
        for (const CorpusFile& f : corpus)
            crc = UpdateCrc32cByTables(crc, f.bytes.data(), f.bytes.size());
        sink = crc;
    });
    (void)sink;
    // Both speeds are over the same expanded bytes, so the quotient of the times is the quotient
    // of the speeds: 0.4 s of expansion against 0.1 s of checksum gives 4, the checksum being four
    // times as fast.
    Row("CRC-32C checksum vs UnpackBlock (output)",
        Fmt("%.0f MB/s", MBPerSecond(expandedBytes, checksum)).c_str(),
        Fmt("%.0f MB/s", MBPerSecond(expandedBytes, expand)).c_str(), expand / checksum, "");
    // The base is the load without the check. With 0.02 s to descramble, 0.38 s to expand and 0.03
    // s to check, the row shows 7.5% and a ratio of 0.075, within the goal.
    Row("checking adds to loading (descramble+expand)",
        Fmt("%.1f%%", 100 * checksum / (descramble + expand)).c_str(), "",
        checksum / (descramble + expand), "<= 0.10");
    Row("  the same by tables (no crc32 instruction)",
        Fmt("%.1f%%", 100 * byTables / (descramble + expand)).c_str(), "",
        byTables / (descramble + expand), "");
}

}  // namespace

const char kUsage[] =
    "usage: tevo-bench [--parallel | --embed | --load | --solid | --run]\n"
    "  Prints one table of figures, each measured against its baseline in the\n"
    "  same run, on the corpus of Wine's DLLs and /usr/share/common-licenses.\n"
    "  --parallel  only the rows that run pack and its peers on every core\n"
    "  --embed     only the peak memory of embed and setup on a large package\n"
    "  --load      only the rows that measure loading a package\n"
    "  --solid     only the rows of the second block format\n"
    "  --run       only the row of a 100 MB run of one byte against memset\n";

namespace {

// Descrambling against a plain copy of the same 64 MiB.
void DescramblingRow()
{
    const uint32_t size = 64u << 20;
    // Filling both vectors touches all their pages before the clock starts, so neither timing pays
    // for first-touch page faults.
    std::vector<uint8_t> a(size, 0x5A), b(size);
    auto table = std::make_unique<KeystreamTable>();
    table->Build(12345);
    double apply = Fastest(5, [&] { table->Apply(a.data(), size, 8); });
    double copy = Fastest(5, [&] { memcpy(b.data(), a.data(), size); });
    // Copy time over Apply time is Apply's speed as a share of memcpy's; the goal asks for about a
    // third of a plain copy.
    Row("Apply vs memcpy, 64 MiB", Fmt("%.0f MB/s", MBPerSecond(size, apply)).c_str(),
        Fmt("%.0f MB/s", MBPerSecond(size, copy)).c_str(), copy / apply, ">= 0.33");
}

// Expansion: output bytes per second, UnpackBlock against zlib's inflate.
void ExpansionRow(const std::vector<CorpusFile>& corpus, uint64_t corpusBytes, const Coded& best,
                  const Coded& zlib)
{
    double unpack = Fastest(3, [&] {
        for (const auto& block : best.blocks) {
            uint32_t size = 0;
            free(UnpackBlock(block.data(), uint32_t(block.size()), &size));
        }
    });
    std::vector<uint8_t> out;
    double inflate = Fastest(3, [&] {
        for (size_t i = 0; i < corpus.size(); ++i) {
            // One buffer serves all files, so after it has grown to the largest file no further
            // allocation is timed. uncompress needs the exact output size up front, which the
            // corpus supplies.
            out.resize(corpus[i].bytes.size());
            uLongf size = uLongf(out.size());
            uncompress(out.data(), &size, zlib.blocks[i].data(), uLong(zlib.blocks[i].size()));
        }
    });
    Row("UnpackBlock vs zlib inflate (output)",
        Fmt("%.0f MB/s", MBPerSecond(corpusBytes, unpack)).c_str(),
        Fmt("%.0f MB/s", MBPerSecond(corpusBytes, inflate)).c_str(), inflate / unpack, ">= 1.5");
}

// Sizes and coding speeds of both levels against zlib (and xz).
void SizeAndSpeedRows(const std::vector<CorpusFile>& corpus, uint64_t corpusBytes,
                      const Coded& best, const Coded& fast, const Coded& zlib)
{
    // In the size rows the ratio is our bytes over theirs, so below 1 means a smaller result. The
    // speed rows further down divide their time by ours, so there above 1 is better.
    Row("corpus bytes: best vs zlib -9", Fmt("%.0f", double(best.bytes)).c_str(),
        Fmt("%.0f", double(zlib.bytes)).c_str(), double(best.bytes) / zlib.bytes, "");
    Row("corpus bytes: fast vs zlib -9", Fmt("%.0f", double(fast.bytes)).c_str(),
        Fmt("%.0f", double(zlib.bytes)).c_str(), double(fast.bytes) / zlib.bytes, "");
#ifdef TEVO_BENCH_XZ
    // Coded here and not by the caller because no other row needs it; only its size is used.
    Coded xz = CodeAll(corpus, Xz9);
    Row("corpus bytes: best vs xz -9", Fmt("%.0f", double(best.bytes)).c_str(),
        Fmt("%.0f", double(xz.bytes)).c_str(), double(best.bytes) / xz.bytes, "");
#else
    (void)corpus;
#endif
    // The goal is an absolute speed for `best`, to be read from the first figure and not from the
    // ratio column.
    Row("compress speed: best vs zlib -9",
        Fmt("%.1f MB/s", MBPerSecond(corpusBytes, best.seconds)).c_str(),
        Fmt("%.1f MB/s", MBPerSecond(corpusBytes, zlib.seconds)).c_str(), zlib.seconds / best.seconds,
        "best >= 20 MB/s");
    Row("compress speed: fast vs zlib -9",
        Fmt("%.1f MB/s", MBPerSecond(corpusBytes, fast.seconds)).c_str(),
        Fmt("%.1f MB/s", MBPerSecond(corpusBytes, zlib.seconds)).c_str(), zlib.seconds / fast.seconds, "");
}

// The exhaustive reference costs 32767 comparisons a byte: a subset only.
void ReferenceRow(const std::vector<CorpusFile>& corpus)
{
    std::vector<uint8_t> subset;
    int taken = 0;
    for (const CorpusFile& f : corpus) {
        bool licence = f.path.find("common-licenses") != std::string::npos;
        // Takes licences whose path contains "GPL-3", which also matches "LGPL-3", and the first
        // three files from outside the licence folder. Those three are cut to 32768 bytes each
        // below, so they add at most 98304 bytes.
        if ((licence && f.path.find("GPL-3") == std::string::npos) || (!licence && taken >= 3))
            continue;
        size_t n = licence ? f.bytes.size() : std::min<size_t>(f.bytes.size(), 32768);
        // Adds 1 for a file that is not a licence and 0 for a licence, so licences do not use up
        // the limit of three.
        taken += !licence;
        subset.insert(subset.end(), f.bytes.begin(), f.bytes.begin() + n);
    }
    size_t b = PackBlock(subset.data(), subset.size(), CompressLevel::Best).size();
    size_t r = PackBlock(subset.data(), subset.size(), CompressLevel::Reference).size();
    Row(Fmt("best vs reference optimum (subset %.0f bytes)", double(subset.size())).c_str(),
        Fmt("%.0f", double(b)).c_str(), Fmt("%.0f", double(r)).c_str(), double(b) / r, "<= 1.001");
}

// Segment borders: the corpus as packed (files over one segment parsed in
// pieces) against every file parsed in one piece.
void SegmentRow(const std::vector<CorpusFile>& corpus, const Coded& best)
{
    // Begins with the total as packed and swaps in new sizes only for files longer than a segment,
    // since shorter ones are in one piece already. A total of 1000 with one block going from 300
    // to 298 becomes 998, a ratio of 1.002.
    uint64_t onePiece = best.bytes;
    for (size_t i = 0; i < corpus.size(); ++i) {
        const std::vector<uint8_t>& in = corpus[i].bytes;
        if (in.size() <= kSegmentBytes)
            continue;
        onePiece -= best.blocks[i].size();
        // SIZE_MAX as the segment length means that no input is long enough to be split.
        onePiece += PackBlock(in.data(), in.size(), CompressLevel::Best, SIZE_MAX).size();
    }
    Row("corpus bytes: best in segments vs one piece", Fmt("%.0f", double(best.bytes)).c_str(),
        Fmt("%.0f", double(onePiece)).c_str(), double(best.bytes) / onePiece, "<= 1.0001");
}

// The rows of the first format's coder, and then every other group; with
// `loadOnly`, the rows that measure loading a package.
int AllRows(const std::vector<CorpusFile>& corpus, bool loadOnly)
{
    uint64_t corpusBytes = 0;
    for (const CorpusFile& f : corpus)
        corpusBytes += f.bytes.size();
    // Later rows divide by sizes and times taken from the corpus, so an empty one ends here with
    // exit status 1 before any row is printed.
    if (corpusBytes == 0) {
        fprintf(stderr, "tevo-bench: no corpus (Wine's DLLs and /usr/share/common-licenses)\n");
        return 1;
    }
    printf("corpus: %zu files, %llu bytes\n\n", corpus.size(), (unsigned long long)corpusBytes);
    printf("%-44s %14s %14s %9s   %s\n", "figure", "tEvo", "baseline", "ratio", "goal");
    DescramblingRow();
    // Coded before the branch because both paths need it: LoadingRows expands these blocks. The
    // fast and zlib passes come after the branch, which spares --load their time.
    Coded best = CodeAll(corpus, [](const std::vector<uint8_t>& in) {
        return PackBlock(in.data(), in.size(), CompressLevel::Best);
    });
    if (loadOnly) {
        LoadingRows(corpus, best);
        return 0;
    }
    Coded fast = CodeAll(corpus, [](const std::vector<uint8_t>& in) {
        return PackBlock(in.data(), in.size(), CompressLevel::Fast);
    });
    Coded zlib = CodeAll(corpus, Zlib9);
    ExpansionRow(corpus, corpusBytes, best, zlib);
    LoadingRows(corpus, best);
    SizeAndSpeedRows(corpus, corpusBytes, best, fast, zlib);
    ReferenceRow(corpus);
    SegmentRow(corpus, best);
    ParallelRows(corpus);
    SolidRows(corpus);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Without an argument this is the empty string, which matches no option below, so control
    // reaches AllRows with loadOnly false.
    const char* only = argc > 1 ? argv[1] : "";
    if (!strcmp(only, "--help") || !strcmp(only, "-h")) {
        fputs(kUsage, stdout);
        return 0;
    }
    // strcmp gives nonzero for a difference, so the chain is true only when the argument equals
    // none of the options. A new option must be added here as well as to the dispatch below, or it
    // is rejected with status 2.
    if (argc > 2 || (argc > 1 && strcmp(only, "--parallel") && strcmp(only, "--embed") &&
                     strcmp(only, "--load") && strcmp(only, "--solid") && strcmp(only, "--run"))) {
        // With two or more arguments the second is named as the surplus one, even if the first is
        // unknown too.
        fprintf(stderr, "tevo-bench: unexpected argument %s\n%s", argv[argc > 2 ? 2 : 1], kUsage);
        return 2;
    }
    // Handled before LoadCorpus because this row makes its own data and needs neither Wine nor the
    // licence folder.
    if (!strcmp(only, "--run")) {
        RunOfOneByteRow();
        return 0;
    }
    const std::vector<CorpusFile> corpus = LoadCorpus();
    if (!strcmp(only, "--parallel"))  // only the rows that run the programs on every core
        ParallelRows(corpus);
    else if (!strcmp(only, "--solid"))  // the second format against the solid coders
        SolidRows(corpus);
    else if (!strcmp(only, "--embed"))  // peak memory of embed and setup on a large package
        EmbedRows(corpus);
    else
        return AllRows(corpus, !strcmp(only, "--load"));
    return 0;
}
