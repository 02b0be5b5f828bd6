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
// Setup reads files ahead for each thread, beyond what coding needs.
const double kReadAheadPerThread = 8 << 20;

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
    size_t files = 0;
    double input = 0;
    for (int copy = 0; input < kPackageBytes; ++copy) {
        const fs::path folder = dir / "files" / std::to_string(copy);
        fs::create_directories(folder);
        for (size_t i = 0; i < corpus.size(); ++i, ++files)
            Write(folder / (std::to_string(i) + "-" + fs::path(corpus[i].path).filename().string()),
                  corpus[i].bytes);
        input += corpusBytes;
    }
    Write(dir / "script.txt",
          std::vector<uint8_t>{'a', 'p', 'p', 'n', 'a', 'm', 'e', '=', 'B', '\n'});
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const std::string n = std::to_string(threads);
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
    std::vector<std::string> pack = tool({"pack", "--level", "store", "-o", package}, inputs);
    ToolRun packed = Run(pack, "", "/dev/null", package);
    ToolRun embed =
        Run(tool({"embed", "--stub", stub, package, "-o", setup}, {}), "", "/dev/null", setup);
    ToolRun made = Run(tool({"setup", "--level", "best", "--jobs", n, "-o", setup}, inputs), "",
                       "/dev/null", setup);
    // The load check holds one node at a time: a package of one large file
    // holds that file once more while it is checked.
    fs::remove_all(dir / "files");
    fs::create_directories(dir / "files");
    std::vector<uint8_t> large;
    while (large.size() < kLargeFileBytes) {
        for (const CorpusFile& f : corpus)
            large.insert(large.end(), f.bytes.begin(), f.bytes.end());
    }
    Write(dir / "files" / "large.bin", large);
    const double largeBytes = double(large.size());
    std::vector<uint8_t>().swap(large);
    ToolRun packedLarge = Run(pack, "", "/dev/null", package);
    ToolRun embedLarge =
        Run(tool({"embed", "--stub", stub, package, "-o", setup}, {}), "", "/dev/null", setup);
    const double stubBytes = double(fs::file_size(stub));
    fs::remove_all(dir);
    if (!packed.ok || !embed.ok || !made.ok || !packedLarge.ok || !embedLarge.ok)
        return;

    printf("\nembed and setup, peak memory (%zu files, %s, %u threads):\n", files,
           MB(input).c_str(), threads);
    const double setupAndStub = embed.outputBytes + stubBytes;
    Row("peak RSS, embed vs setup + stub", MB(embed.peakBytes).c_str(), MB(setupAndStub).c_str(),
        embed.peakBytes / setupAndStub,
        Fmt("<= %.3f (+16 MB)", (setupAndStub + kEmbedSlack) / setupAndStub).c_str());
    const double largeSetupAndStub = embedLarge.outputBytes + stubBytes;
    Row(Fmt("  the same, one file of %.0f MB", largeBytes / 1e6).c_str(),
        MB(embedLarge.peakBytes).c_str(), MB(largeSetupAndStub).c_str(),
        embedLarge.peakBytes / largeSetupAndStub,
        Fmt("<= %.3f (+file)", (largeSetupAndStub + largeBytes + kEmbedSlack) / largeSetupAndStub)
            .c_str());
    // Setup codes with `best`: its package is the smaller, in memory.
    const double stated =
        made.outputBytes + stubBytes + threads * (kStatedBytesPerThread + kReadAheadPerThread);
    Row(("peak RSS, setup best " + n + " threads vs stated").c_str(), MB(made.peakBytes).c_str(),
        MB(stated).c_str(), made.peakBytes / stated, "<= 1");
}
