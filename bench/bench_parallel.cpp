#include "bench/bench_parallel.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "bench/bench_run.h"
#include "bench/bench_table.h"

namespace fs = std::filesystem;

namespace {

// The fastest run of each program and the highest peak.
struct ParallelRuns {
    ToolRun best1, bestN, fastN, oneBest1, oneBestN, pigz9, pigz6, xz9, zstd19;
};

// Every program runs kRounds times, one after the other in turn, so that a
// busy spell on the shared machine hits them all alike.
ParallelRuns RunInTurn(const fs::path& dir, const std::string& n)
{
    const std::string allPath = (dir / "one" / "all.bin").string(),
                      outPath = (dir / "out").string();
    auto pack = [&](const char* folder, const char* level, const std::string& jobs) {
        return Run({TEVO_BUILD_PATH, "pack", "--script", (dir / "script.txt").string(), "--files",
                    (dir / folder).string(), "--no-license", "--no-uninstaller", "--seed", "1",
                    "--level", level, "--jobs", jobs, "-o", outPath},
                   "", "/dev/null", outPath);
    };
    auto peer = [&](std::vector<std::string> args) { return Run(args, allPath, outPath, outPath); };
    ParallelRuns r;
    struct Entry {
        ToolRun& result;
        std::function<ToolRun()> run;
    } entries[] = {
        {r.best1, [&] { return pack("files", "best", "1"); }},
        {r.bestN, [&] { return pack("files", "best", n); }},
        {r.fastN, [&] { return pack("files", "fast", n); }},
        {r.oneBest1, [&] { return pack("one", "best", "1"); }},
        {r.oneBestN, [&] { return pack("one", "best", n); }},
        {r.pigz9, [&] { return peer({"pigz", "-9", "-p", n, "-c"}); }},
        {r.pigz6, [&] { return peer({"pigz", "-6", "-p", n, "-c"}); }},
        {r.xz9, [&] { return peer({"xz", "-9", "-T", n, "-c"}); }},
        {r.zstd19, [&] { return peer({"zstd", "-19", "-T" + n, "-c", "-q"}); }},
    };
    const int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        for (Entry& e : entries) {
            ToolRun run = e.run();
            double peak = std::max(e.result.peakBytes, run.peakBytes);
            if (!e.result.ok || (run.ok && run.seconds < e.result.seconds))
                e.result = run;
            e.result.peakBytes = peak;
        }
    }
    return r;
}

void ParallelTable(const ParallelRuns& r, double input, unsigned threads, const std::string& n)
{
    printf("\n%u threads, wall clock (input %s):\n", threads, MB(input).c_str());
    std::string goal = Fmt(">= %.1f", 0.9 * threads);
    Row(("pack best: " + n + " threads vs 1").c_str(), MBps(input, r.bestN.seconds).c_str(),
        MBps(input, r.best1.seconds).c_str(), r.best1.seconds / r.bestN.seconds, goal.c_str());
    Row(("pack best, one file: " + n + " threads vs 1").c_str(),
        MBps(input, r.oneBestN.seconds).c_str(), MBps(input, r.oneBest1.seconds).c_str(),
        r.oneBest1.seconds / r.oneBestN.seconds, goal.c_str());
    struct Peer {
        const char* what;
        const ToolRun& ours;
        const ToolRun& theirs;
    } peers[] = {
        {"best vs pigz -9", r.bestN, r.pigz9},
        {"best vs xz -9", r.bestN, r.xz9},
        {"best vs zstd -19", r.bestN, r.zstd19},
        {"fast vs pigz -6", r.fastN, r.pigz6},
    };
    for (const Peer& p : peers) {
        if (!p.theirs.ok)
            continue;
        Row((std::string(p.what) + " -T/-p " + n + ": speed").c_str(),
            MBps(input, p.ours.seconds).c_str(), MBps(input, p.theirs.seconds).c_str(),
            p.theirs.seconds / p.ours.seconds, "> 1 (faster)");
        Row((std::string(p.what) + " -T/-p " + n + ": bytes").c_str(),
            Fmt("%.0f", p.ours.outputBytes).c_str(), Fmt("%.0f", p.theirs.outputBytes).c_str(),
            p.ours.outputBytes / p.theirs.outputBytes, "");
    }
    // Memory: what pack holds beyond the file being coded and the package.
    Row(("peak RSS, pack best " + n + " threads: folder").c_str(), MB(r.bestN.peakBytes).c_str(),
        (MB(input + r.bestN.outputBytes) + " in+pkg").c_str(),
        r.bestN.peakBytes / (input + r.bestN.outputBytes), "");
    Row("peak RSS, pack best 1 thread: one file", MB(r.oneBest1.peakBytes).c_str(),
        (MB(input + r.oneBest1.outputBytes) + " in+pkg").c_str(),
        r.oneBest1.peakBytes / (input + r.oneBest1.outputBytes), "");
    if (threads > 1) {
        double perThread = (r.oneBestN.peakBytes - r.oneBest1.peakBytes) / (threads - 1);
        Row("peak RSS per further thread vs stated", MB(perThread).c_str(),
            MB(kStatedBytesPerThread).c_str(), perThread / kStatedBytesPerThread, "<= 1");
    }
}

}  // namespace

void ParallelRows(const std::vector<CorpusFile>& corpus)
{
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::string n = std::to_string(threads);
    // The corpus as a folder for pack, and as one file: the stream the other
    // tools compress, and a single large file for pack.
    fs::path dir = WriteCorpusFolder(corpus);
    if (dir.empty())
        return;
    fs::create_directories(dir / "one");
    std::vector<uint8_t> all;
    for (const CorpusFile& f : corpus)
        all.insert(all.end(), f.bytes.begin(), f.bytes.end());
    Write(dir / "one" / "all.bin", all);
    WriteBenchScript(dir);
    const double input = double(all.size());
    std::vector<uint8_t>().swap(all);
    const ParallelRuns runs = RunInTurn(dir, n);
    fs::remove_all(dir);
    ParallelTable(runs, input, threads, n);
}
