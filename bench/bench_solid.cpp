#include "bench/bench_solid.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zlib.h>
#ifdef TEVO_BENCH_XZ
#include <lzma.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "bench/bench_run.h"
#include "bench/bench_table.h"
#include "builder/compress/solid_encoder.h"
#include "package/package_checksum.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/tree_load.h"
#include "package/unpack_solid.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// The fastest of three runs of f(), in CPU seconds; `prepare` runs untimed
// before each.
template <typename P, typename F> double Fastest3(P prepare, F f)
{
    // Higher than any real timing, so the first run replaces it.
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        prepare();
        double start = CpuSeconds();
        f();
        best = std::min(best, CpuSeconds() - start);
    }
    return best;
}

}  // namespace

void RunOfOneByteRow()
{
    const uint32_t size = 100u << 20;
    std::vector<uint8_t> run(size, 0x5A);
    // The single input makes a single run of 104,857,600 equal bytes, and the first block returned
    // is the one expanded below.
    std::vector<uint8_t> block = EncodeSolidBlocks({&run}, SolidEffortFast(), 1)[0];
    // Releases the 100 MiB source before timing; only the coded block is needed from here on.
    run = std::vector<uint8_t>();
    uint8_t* out = nullptr;
    bool ok = true;
    // The untimed step frees the previous output, so every run has to allocate anew. The output of
    // the last run stays for the check further down.
    double expand = Fastest3([&] { free(out); out = nullptr; }, [&] {
        // Created inside the timed part, so each run starts from a fresh history and carries
        // nothing over from the one before.
        SolidHistory history;
        uint32_t got = 0;
        BlockFailure failure;
        out = UnpackSolidBlock(block.data(), (uint32_t)block.size(), nullptr, 0, history, &got,
                               &failure);
        // Stays false after one bad run, which drops the row instead of printing a time for a
        // failed expansion.
        ok = ok && out && got == size;
    });
    // Into fresh memory, as the expansion writes: the first touch of each page
    // costs the same for both.
    uint8_t* fill = nullptr;
    // Being volatile, the value is read at run time, so the compiler cannot shape the fill around
    // a known constant.
    volatile uint8_t value = 0x5A;
    double memsetTime = Fastest3([&] { free(fill); fill = (uint8_t*)malloc(size); },
                                 [&] { memset(fill, value, size); });
    free(fill);
    // `ok` also guarantees that `out` is not null. The last byte is compared as a sample of the
    // contents, since the size alone would not show wrong data.
    if (ok && out[size - 1] == 0x5A)
        Row("load: a 100 MB run of one byte vs memset", MBps(size, expand).c_str(),
            MBps(size, memsetTime).c_str(), memsetTime / expand, ">= 0.5");
    free(out);
}

namespace {

// One pack of the folder in each format, and the peers over it as one tar
// stream, as a solid installer would (tar takes a negligible share of the
// time). One run each: xz -9e takes minutes.
struct CodingRuns {
    ToolRun solid, first, xz, zstd;
};

CodingRuns CodeFolder(const fs::path& dir, const std::string& n)
{
    auto pack = [&](const char* format, const char* level, const std::string& out) {
        std::vector<std::string> args = {TEVO_BUILD_PATH, "pack", "--script",
                                         (dir / "script.txt").string(), "--files",
                                         (dir / "files").string(), "--no-license",
                                         "--no-uninstaller", "--seed", "1", "--format", format,
                                         "--jobs", n, "-o", out};
        if (level)
            args.insert(args.end() - 2, {"--level", level});
        return Run(args, "", "/dev/null", out);
    };
    auto tarInto = [&](const std::string& compressor, const std::string& out) {
        return Run({"sh", "-c",
                    "tar -cf - -C '" + (dir / "files").string() + "' . | " + compressor},
                   "", out, out);
    };
    return {pack("2", nullptr, (dir / "solid.pkg").string()),
            pack("1", "best", (dir / "first.pkg").string()),
            tarInto("xz -9e -T " + n + " -c", (dir / "all.tar.xz").string()),
            tarInto("zstd --ultra -22 --long=27 -T" + n + " -c -q", (dir / "all.tar.zst").string())};
}

void CodingRows(const CodingRuns& r, double input, const std::string& n)
{
    if (r.solid.ok && r.xz.ok)
        Row("bytes: format 2 vs tar | xz -9e", Fmt("%.0f", r.solid.outputBytes).c_str(),
            Fmt("%.0f", r.xz.outputBytes).c_str(), r.solid.outputBytes / r.xz.outputBytes,
            "<= 1.05 (goal 1.00)");
    if (r.solid.ok && r.zstd.ok)
        Row("bytes: format 2 vs tar | zstd -22 --long=27",
            Fmt("%.0f", r.solid.outputBytes).c_str(), Fmt("%.0f", r.zstd.outputBytes).c_str(),
            r.solid.outputBytes / r.zstd.outputBytes, "");
    if (r.solid.ok && r.first.ok)
        Row("bytes: format 2 vs format 1 best", Fmt("%.0f", r.solid.outputBytes).c_str(),
            Fmt("%.0f", r.first.outputBytes).c_str(), r.solid.outputBytes / r.first.outputBytes,
            "");
    if (r.solid.ok && r.xz.ok)
        Row(("coding: format 2 vs xz -9e, -T " + n + " (wall)").c_str(),
            MBps(input, r.solid.seconds).c_str(), MBps(input, r.xz.seconds).c_str(),
            r.xz.seconds / r.solid.seconds, "> 1 (faster)");
    if (r.solid.ok && r.xz.ok)
        Row("coding: format 2 vs xz -9e, processor time", Fmt("%.1f s", r.solid.cpuSeconds).c_str(),
            Fmt("%.1f s", r.xz.cpuSeconds).c_str(), r.xz.cpuSeconds / r.solid.cpuSeconds, "");
    if (r.solid.ok)
        Row("peak RSS, pack --format 2 vs in+pkg", MB(r.solid.peakBytes).c_str(),
            MB(input + r.solid.outputBytes).c_str(),
            r.solid.peakBytes / (input + r.solid.outputBytes), "");
}

// The installer's whole load of the package: descramble, expand, check the
// checksum; the fastest of three, or a negative time when it does not load.
double LoadSeconds(const std::string& path)
{
    std::vector<uint8_t> package = ReadAll(path);
    std::unique_ptr<PackageNode> root;
    bool loaded = true;
    double load = Fastest3([&] { root.reset(new PackageNode); },
                           [&] {
                               PackageReader reader;
                               loaded = loaded &&
                                        reader.OpenMemory(package.data(),
                                                          (uint32_t)package.size()) &&
                                        LoadPackageTree(*root, reader, nullptr) &&
                                        CheckPackageChecksum(*root) == CHECKSUM_MATCHES;
                           });
    return loaded ? load : -1;
}

// The load against one liblzma stream of the same files, and against zlib
// inflating each file on its own.
void LoadRows(const std::vector<CorpusFile>& corpus, double input, double load,
              const std::string& xz)
{
#ifdef TEVO_BENCH_XZ
    {
        std::vector<uint8_t> stream = ReadAll(xz), out(size_t(input) + (64u << 20));
        size_t produced = 0;
        bool ok = true;
        double lzma = Fastest3([&] {}, [&] {
            uint64_t limit = UINT64_MAX;
            size_t in = 0;
            produced = 0;
            ok = ok && lzma_stream_buffer_decode(&limit, 0, nullptr, stream.data(), &in,
                                                 stream.size(), out.data(), &produced,
                                                 out.size()) == LZMA_OK;
        });
        if (ok)
            Row("load: format 2 (all) vs liblzma one stream", MBps(input, load).c_str(),
                MBps(double(produced), lzma).c_str(), (lzma / produced) / (load / input),
                ">= 2 (goal 3)");
    }
#else
    (void)xz;
#endif
    std::vector<std::vector<uint8_t>> gz;
    for (const CorpusFile& f : corpus) {
        uLongf size = compressBound(uLong(f.bytes.size()));
        std::vector<uint8_t> block(size);
        compress2(block.data(), &size, f.bytes.data(), uLong(f.bytes.size()), 9);
        block.resize(size);
        gz.push_back(std::move(block));
    }
    std::vector<uint8_t> out;
    double inflate = Fastest3([&] {}, [&] {
        for (size_t i = 0; i < corpus.size(); ++i) {
            out.resize(corpus[i].bytes.size());
            uLongf size = uLongf(out.size());
            uncompress(out.data(), &size, gz[i].data(), uLong(gz[i].size()));
        }
    });
    Row("load: format 2 (all) vs zlib inflate per file", MBps(input, load).c_str(),
        MBps(input, inflate).c_str(), inflate / load, "");
}

}  // namespace

void SolidRows(const std::vector<CorpusFile>& corpus)
{
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::string n = std::to_string(threads);
    fs::path dir = WriteCorpusFolder(corpus);
    if (dir.empty())
        return;
    double input = 0;
    for (const CorpusFile& f : corpus)
        input += double(f.bytes.size());
    WriteBenchScript(dir);
    const CodingRuns runs = CodeFolder(dir, n);
    printf("\nsecond format (solid), %u threads (input %s):\n", threads, MB(input).c_str());
    CodingRows(runs, input, n);
    const double load = LoadSeconds((dir / "solid.pkg").string());
    if (load < 0) {
        fprintf(stderr, "tevo-bench: the format 2 package does not load\n");
        fs::remove_all(dir);
        return;
    }
    LoadRows(corpus, input, load, (dir / "all.tar.xz").string());
    RunOfOneByteRow();
    fs::remove_all(dir);
}
