#include "bench/bench_embed.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/bench_run.h"
#include "bench/bench_table.h"
#include "builder/shipped_programs.h"

namespace fs = std::filesystem;

namespace {

// The package the rows embed: the corpus copied into one folder until it
// holds this much.
const double kPackageBytes = 300e6;
// "A few MB" beyond the setup and the stub: the program itself, the
// resource directory and the one node the load check holds at a time.
const double kEmbedSlack = 16e6;
// The one file of the last row.
const size_t kLargeFileBytes = 100000000;

}  // namespace

namespace {

// The folder of copies of the corpus up to kPackageBytes; answers the files
// written and their bytes.
size_t WriteCopies(const std::vector<CorpusFile>& corpus, double corpusBytes, const fs::path& dir,
                   double& input)
{
    size_t files = 0;
    input = 0;
    for (int copy = 0; input < kPackageBytes; ++copy) {
        const fs::path folder = dir / "files" / std::to_string(copy);
        fs::create_directories(folder);
        for (size_t i = 0; i < corpus.size(); ++i, ++files)
            Write(folder / (std::to_string(i) + "-" + fs::path(corpus[i].path).filename().string()),
                  corpus[i].bytes);
        input += corpusBytes;
    }
    return files;
}

// The folder of one file of the corpus repeated to kLargeFileBytes; answers its bytes.
double WriteLargeFile(const std::vector<CorpusFile>& corpus, const fs::path& dir)
{
    fs::remove_all(dir / "files");
    fs::create_directories(dir / "files");
    std::vector<uint8_t> large;
    while (large.size() < kLargeFileBytes) {
        for (const CorpusFile& f : corpus)
            large.insert(large.end(), f.bytes.begin(), f.bytes.end());
    }
    Write(dir / "files" / "large.bin", large);
    return double(large.size());
}

struct EmbedRuns {
    ToolRun packed, embed, made, packedLarge, embedLarge;
    size_t files;
    double input, largeBytes;
};

void EmbedTable(const EmbedRuns& r, double stubBytes, unsigned threads)
{
    const std::string n = std::to_string(threads);
    printf("\nembed and setup, peak memory (%zu files, %s, %u threads):\n", r.files,
           MB(r.input).c_str(), threads);
    const double setupAndStub = r.embed.outputBytes + stubBytes;
    Row("peak RSS, embed vs setup + stub", MB(r.embed.peakBytes).c_str(), MB(setupAndStub).c_str(),
        r.embed.peakBytes / setupAndStub,
        Fmt("<= %.3f (+16 MB)", (setupAndStub + kEmbedSlack) / setupAndStub).c_str());
    const double largeSetupAndStub = r.embedLarge.outputBytes + stubBytes;
    Row(Fmt("  the same, one file of %.0f MB", r.largeBytes / 1e6).c_str(),
        MB(r.embedLarge.peakBytes).c_str(), MB(largeSetupAndStub).c_str(),
        r.embedLarge.peakBytes / largeSetupAndStub,
        Fmt("<= %.3f (+file)", (largeSetupAndStub + r.largeBytes + kEmbedSlack) / largeSetupAndStub)
            .c_str());
    // Setup codes with `best`: its package is the smaller, in memory.
    const double stated =
        r.made.outputBytes + stubBytes + kStatedBytes + threads * kStatedBytesPerThread;
    Row(("peak RSS, setup best " + n + " threads vs stated").c_str(), MB(r.made.peakBytes).c_str(),
        MB(stated).c_str(), r.made.peakBytes / stated, "<= 1");
}

}  // namespace

void EmbedRows(const std::vector<CorpusFile>& corpus)
{
    std::string stub, error;
    if (!FindShippedProgram("tevo-stub.exe", stub, error)) {
        fprintf(stderr, "tevo-bench: no installer stub: %s\n", error.c_str());
        return;
    }
    double corpusBytes = 0;
    for (const CorpusFile& f : corpus)
        corpusBytes += double(f.bytes.size());
    if (corpusBytes == 0)
        return;
    char name[] = "/tmp/tevo-bench-XXXXXX";
    if (!mkdtemp(name))
        return;
    const fs::path dir = name;
    EmbedRuns r;
    r.files = WriteCopies(corpus, corpusBytes, dir, r.input);
    WriteBenchScript(dir);
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const std::string package = (dir / "app.pkg").string(), setup = (dir / "setup.exe").string();
    const std::vector<std::string> inputs = {"--script",     (dir / "script.txt").string(),
                                             "--files",      (dir / "files").string(),
                                             "--no-license", "--no-uninstaller",
                                             "--seed",       "1"};
    auto tool = [&](std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.begin(), TEVO_BUILD_PATH);
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Stored, so that the package is as large as the files.
    const std::vector<std::string> pack =
        tool({"pack", "--level", "store", "-o", package}, inputs);
    const std::vector<std::string> embed = tool({"embed", "--stub", stub, package, "-o", setup}, {});
    r.packed = Run(pack, "", "/dev/null", package);
    r.embed = Run(embed, "", "/dev/null", setup);
    r.made = Run(tool({"setup", "--level", "best", "--jobs", std::to_string(threads), "-o", setup},
                      inputs),
                 "", "/dev/null", setup);
    // The load check holds one node at a time: a package of one large file
    // holds that file once more while it is checked.
    r.largeBytes = WriteLargeFile(corpus, dir);
    r.packedLarge = Run(pack, "", "/dev/null", package);
    r.embedLarge = Run(embed, "", "/dev/null", setup);
    const double stubBytes = double(fs::file_size(stub));
    fs::remove_all(dir);
    if (r.packed.ok && r.embed.ok && r.made.ok && r.packedLarge.ok && r.embedLarge.ok)
        EmbedTable(r, stubBytes, threads);
}
