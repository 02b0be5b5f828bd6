#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <random>

#include "builder/command_line.h"
#include "builder/commands.h"
#include "builder/file_io.h"
#include "builder/folder_scan.h"
#include "builder/pack_queue.h"
#include "builder/package_writer.h"
#include "builder/progress_line.h"
#include "builder/script_lint.h"
#include "builder/shipped_programs.h"
#include "package/package_node.h"

static const char kPackUsage[] =
    "usage: tevo-build pack --script FILE --files DIR [--license FILE]\n"
    "                       [--uninstaller FILE | --no-uninstaller]\n"
    "                       [--seed N] [--level store|fast|best] [--jobs N] [--strict] -o OUT\n"
    "  Packs the setup script, the licence, the uninstaller and every file below DIR\n"
    "  into the package OUT.\n"
    "  --uninstaller FILE  uninstaller the setup installs (default: the shipped\n"
    "                      tevo-uninstall.exe, when it is found)\n"
    "  --no-uninstaller    carry no uninstaller\n"
    "  --seed N      scrambling seed, 0 to 4294967295 (default: random)\n"
    "  --level L     store: no compression; fast; best: smallest (default)\n"
    "  -j, --jobs N  threads to code with (default: one per core); the package\n"
    "                is the same for every N\n"
    "  --strict      fail when the script check finds anything to warn about\n";

namespace {

bool ParseSeed(const std::string& text, uint32_t& seed) {
    if (text.empty() || text[0] == '-') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = strtoull(text.c_str(), &end, 0);
    if (errno || *end || v > 0xFFFFFFFFull) return false;
    seed = uint32_t(v);
    return true;
}

bool ParseLevel(const std::string& text, CompressLevel& level) {
    if (text == "store") level = CompressLevel::Store;
    else if (text == "fast") level = CompressLevel::Fast;
    else if (text == "best") level = CompressLevel::Best;
    else return false;
    return true;
}

}  // namespace

bool ParseJobsOption(const CommandLine& cl, unsigned& jobs) {
    if (cl.Has("--jobs") && cl.Has("-j")) return cl.UsageError("give --jobs or -j, not both");
    const char* name = cl.Has("-j") ? "-j" : "--jobs";
    if (!cl.Has(name)) return true;
    std::string text = cl.Value(name);
    char* end = nullptr;
    errno = 0;
    unsigned long v = text.empty() || text[0] == '-' ? 0 : strtoul(text.c_str(), &end, 10);
    if (errno || v == 0 || v > 1024 || *end)
        return cl.UsageError((std::string(name) + " needs a number of threads from 1 to 1024").c_str());
    jobs = unsigned(v);
    return true;
}

const std::vector<std::string> kPackValueOptions = {"--script", "--files", "--license", "--uninstaller",
                                                   "--seed", "--level", "--jobs", "-j", "-o"};
const std::vector<std::string> kPackFlagOptions = {"--strict"};

namespace {

// Codes the nodes the pack options of `cl` name into `writer`, ready to finish.
int PackNodes(const CommandLine& cl, PackageWriter& writer) {
    for (const char* required : {"--script", "--files"})
        if (!cl.Has(required)) return cl.UsageError((std::string("missing ") + required).c_str()), 2;
    uint32_t seed = std::random_device()();
    if (cl.Has("--seed") && !ParseSeed(cl.Value("--seed"), seed))
        return cl.UsageError("--seed needs a number from 0 to 4294967295"), 2;
    CompressLevel level = CompressLevel::Best;
    if (cl.Has("--level") && !ParseLevel(cl.Value("--level"), level))
        return cl.UsageError("--level must be store, fast or best"), 2;
    unsigned jobs = DefaultJobs();
    if (!ParseJobsOption(cl, jobs)) return 2;

    std::string error;
    std::string scriptPath = cl.Value("--script");
    std::vector<uint8_t> script, license, uninstaller;
    if (!ReadWholeFile(scriptPath, script, error)) return cl.Fail(error);
    if (!LintScript(scriptPath, std::string(script.begin(), script.end()), cl.Has("--strict"), stderr))
        return cl.Fail(scriptPath + ": script check failed (--strict)");
    if (cl.Has("--license") && !ReadWholeFile(cl.Value("--license"), license, error)) return cl.Fail(error);
    if (cl.Has("--uninstaller") && !ReadWholeFile(cl.Value("--uninstaller"), uninstaller, error))
        return cl.Fail(error);
    std::vector<PackFile> files;
    if (!ScanFolder(cl.Value("--files"), files, error)) return cl.Fail(error);

    uint32_t rootChildren = uint32_t(1 + cl.Has("--license") + cl.Has("--uninstaller") + files.size());
    writer.Begin(seed, level);
    PackQueue queue(writer, jobs);
    queue.Add(0, {}, rootChildren, "package root");
    queue.Add(NODE_SCRIPT, std::move(script), 0, scriptPath);
    if (cl.Has("--license")) queue.Add(NODE_LICENSE, std::move(license), 0, cl.Value("--license"));
    if (cl.Has("--uninstaller")) queue.Add(NODE_UNINSTALLER, std::move(uninstaller), 0, cl.Value("--uninstaller"));
    for (const PackFile& f : files) {
        queue.AddFile(NODE_FILE, f.diskPath, f.size, 1);
        const uint8_t* path = (const uint8_t*)f.packagePath.c_str();
        queue.Add(NODE_FILE, std::vector<uint8_t>(path, path + f.packagePath.size() + 1), 0, f.diskPath);
    }
    ProgressLine progress;
    bool packed = queue.Run(&progress, error);
    progress.Finish();
    if (!packed) return cl.Fail(error);
    return 0;
}

}  // namespace

int MakePackage(const CommandLine& cl, std::vector<uint8_t>& package) {
    PackageWriter writer;
    if (int rc = PackNodes(cl, writer)) return rc;
    if (!writer.Finish(package)) return cl.Fail(writer.error);
    return 0;
}

int RunPackCommand(int argc, char** argv) {
    CommandLine cl("pack", kPackUsage);
    std::vector<std::string> flagOptions = kPackFlagOptions;
    flagOptions.push_back("--no-uninstaller");
    if (!cl.Parse(argc, argv, kPackValueOptions, flagOptions)) return 2;
    if (cl.help) {
        cl.PrintHelp();
        return 0;
    }
    if (!cl.positional.empty()) return cl.UsageError(("unexpected argument " + cl.positional[0]).c_str()), 2;
    for (const char* required : {"--script", "--files", "-o"})
        if (!cl.Has(required)) return cl.UsageError((std::string("missing ") + required).c_str()), 2;
    if (cl.Has("--uninstaller") && cl.Has("--no-uninstaller"))
        return cl.UsageError("give --uninstaller or --no-uninstaller, not both"), 2;
    // Every product needs a way out: the shipped uninstaller goes in unless
    // the command says otherwise. Without one the package is still made,
    // as packages were before there was an uninstaller to ship.
    std::string error;
    if (!cl.Has("--uninstaller") && !cl.Has("--no-uninstaller")) {
        std::string uninstaller;
        if (FindShippedProgram("tevo-uninstall.exe", uninstaller, error))
            cl.values.push_back({"--uninstaller", uninstaller});
        else
            fprintf(stderr, "tevo-build pack: note: the package carries no uninstaller: %s\n", error.c_str());
    }
    // Written piece by piece: the package is not put together in memory.
    PackageWriter writer;
    if (int rc = PackNodes(cl, writer)) return rc;
    if (!writer.WriteTo(cl.Value("-o"), error)) return cl.Fail(error);
    return 0;
}
