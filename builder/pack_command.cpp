#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <random>

#include "builder/command_line.h"
#include "builder/commands.h"
#include "builder/sys/file_io.h"
#include "builder/pack/inputs.h"
#include "builder/pack/options.h"
#include "builder/pack/queue.h"
#include "builder/pack/package_writer.h"
#include "builder/pack/progress_line.h"
#include "builder/shipped_programs.h"
#include "package/package_node.h"

static const char kPackUsage[] =
    "usage: tevo-build pack --script FILE --files DIR --license FILE\n"
    "                       [--uninstaller FILE | --no-uninstaller]\n"
    "                       [--seed N] [--level store|fast|best] [--format 1|2] [--jobs N]\n"
    "                       [--codepage CP] [--strict]\n"
    "                       [--no-license] [-q] -o OUT\n"
    "  Packs the setup script, the licence, the uninstaller and every file below DIR\n"
    "  into the package OUT.\n"
    "  --uninstaller FILE  uninstaller the setup installs (default: the shipped\n"
    "                      tevo-uninstall.exe, when it is found)\n"
    "  --no-uninstaller    carry no uninstaller\n"
    "  --seed N       scrambling seed, 0 to 4294967295, decimal or 0x hex (default: random)\n"
    "  --level L      store: no compression; fast; best: smallest (default)\n"
    "  --format F     block format: 1, each file on its own (every installer reads\n"
    "                 it), or 2, solid and far smaller (needs a stub that reads it);\n"
    "                 default 1\n"
    "  -j, --jobs N   threads to code with (default: one per core); the package\n"
    "                 is the same for every N\n"
    "  --codepage CP  the Windows code page of the installer's texts: 1252 (default),\n"
    "                 874, 1250 to 1258, or raw to keep the bytes as they are. File\n"
    "                 names, the script and the licence are read as UTF-8 (or UTF-16\n"
    "                 with a byte-order mark) and converted\n"
    "  --strict       fail on any warning (script check, long paths, missing icon=\n"
    "                 program, links out of DIR, over 3.75 GiB to load)\n"
    "  --no-license   make a package without a licence, which a setup does not install\n"
    "  --no-checksum  leave out the checksum node (the installer then cannot tell\n"
    "                 a damaged download)\n"
    "  -q             no summary line\n";

namespace {

void PrintFindings(const CommandLine& cl, const PackFindings& findings)
{
    for (const std::string& w : findings.warnings)
        cl.Warn(w.substr(0, w.find(": ")) + ": warning" + w.substr(w.find(": ")));
    for (const std::string& e : findings.errors)
        cl.Warn(e);
}

}  // namespace

bool ParseJobsOption(const CommandLine& cl, unsigned& jobs)
{
    if (cl.Has("--jobs") && cl.Has("-j"))
        return cl.UsageError("give --jobs or -j, not both");
    const char* name = cl.Has("-j") ? "-j" : "--jobs";
    if (!cl.Has(name))
        return true;
    std::string text = cl.Value(name);
    char* end = nullptr;
    errno = 0;
    unsigned long v = text.empty() || text[0] == '-' ? 0 : strtoul(text.c_str(), &end, 10);
    if (errno || v == 0 || v > 1024 || *end)
        return cl.UsageError(
            (std::string(name) + " needs a number of threads from 1 to 1024").c_str());
    jobs = unsigned(v);
    return true;
}

const std::vector<std::string> kPackValueOptions = {
    "--script", "--files", "--license", "--uninstaller", "--seed",
    "--level",  "--jobs",  "-j",        "--codepage",    "--format", "-o"};
const std::vector<std::string> kPackFlagOptions = {"--strict", "--no-license", "--no-checksum",
                                                   "-q"};

namespace {

// Codes the nodes the pack options of `cl` name into `writer`, ready to finish.
int PackNodes(const CommandLine& cl, PackageWriter& writer, PackStats* stats)
{
    for (const char* required : {"--script", "--files"})
        if (!cl.Has(required))
            return cl.UsageError((std::string("missing ") + required).c_str()), 2;
    uint32_t seed = std::random_device()();
    if (cl.Has("--seed") && !ParseSeed(cl.Value("--seed"), seed))
        return cl.UsageError(
                   "--seed needs a number from 0 to 4294967295 (decimal, or hex with 0x)"),
               2;
    CompressLevel level = CompressLevel::Best;
    if (cl.Has("--level") && !ParseLevel(cl.Value("--level"), level))
        return cl.UsageError("--level must be store, fast or best"), 2;
    unsigned jobs = DefaultJobs();
    if (!ParseJobsOption(cl, jobs))
        return 2;
    unsigned format = kDefaultBlockFormat;
    if (cl.Has("--format") && !ParseBlockFormat(cl.Value("--format"), format))
        return cl.UsageError("--format must be 1 or 2"), 2;
    PackInputs inputs;
    std::string error;
    if (cl.Has("--codepage") && !inputs.codePage.Parse(cl.Value("--codepage"), error))
        return cl.UsageError(error.c_str()), 2;
    inputs.script = cl.Value("--script");
    inputs.license = cl.Value("--license");
    inputs.uninstaller = cl.Value("--uninstaller");
    inputs.folder = cl.Value("--files");
    inputs.noLicense = cl.Has("--no-license");
    const std::string output = cl.Value("-o");

    // Everything is checked before anything is written.
    if (!CheckPackPlan(inputs, output, error))
        return cl.Fail(error);
    PackContents contents;
    PackFindings findings;
    bool ok = ReadPackInputs(inputs, contents, findings);
    // The expanded contents alone may already be too many: say so before coding them.
    std::string tooLarge = SetupMemoryWarning(output, 0, contents.inputBytes);
    if (!tooLarge.empty())
        findings.warnings.push_back(tooLarge);
    PrintFindings(cl, findings);
    if (!ok)
        return 1;
    if (cl.Has("--strict") && !findings.warnings.empty())
        return cl.Fail(output + ": not written: " + std::to_string(findings.warnings.size()) +
                       " warning(s) with --strict");

    const double started = ProgressLine::Now();
    const std::vector<PackFile>& files = contents.files;
    bool checksum = !cl.Has("--no-checksum");  // the checksum node is the root's first child
    uint32_t rootChildren =
        uint32_t(1 + contents.hasLicense + contents.hasUninstaller + files.size() + checksum);
    writer.Begin(seed, level, checksum);
    writer.format = format;
    PackQueue queue(writer, jobs);
    queue.Add(0, {}, rootChildren, "package root");
    queue.Add(NODE_SCRIPT, std::move(contents.script), 0, inputs.script);
    if (contents.hasLicense)
        queue.Add(NODE_LICENSE, std::move(contents.license), 0, inputs.license);
    if (contents.hasUninstaller)
        queue.Add(NODE_UNINSTALLER, std::move(contents.uninstaller), 0, inputs.uninstaller);
    for (const PackFile& f : files) {
        queue.AddFile(NODE_FILE, f.diskPath, f.size, 1);
        const uint8_t* path = (const uint8_t*)f.packagePath.c_str();
        queue.Add(NODE_FILE, std::vector<uint8_t>(path, path + f.packagePath.size() + 1), 0,
                  f.diskPath);
    }
    ProgressLine progress;
    bool packed = queue.Run(&progress, error);
    progress.Finish();
    if (!packed)
        return cl.Fail(error);
    if (tooLarge.empty()) {
        tooLarge = SetupMemoryWarning(output, writer.Size(), contents.inputBytes);
        if (!tooLarge.empty()) {
            PrintFindings(cl, {{}, {tooLarge}});
            if (cl.Has("--strict"))
                return cl.Fail(output + ": not written: 1 warning(s) with --strict");
        }
    }
    if (stats)
        *stats = {files.size(), contents.inputBytes, started};
    return 0;
}

}  // namespace

int MakePackage(const CommandLine& cl, std::vector<uint8_t>& package, PackStats* stats)
{
    PackageWriter writer;
    if (int rc = PackNodes(cl, writer, stats))
        return rc;
    if (!writer.Finish(package))
        return cl.Fail(writer.error);
    return 0;
}

int ParsePackCommandLine(CommandLine& cl, int argc, char** argv,
                         const std::vector<std::string>& extraValueOptions)
{
    std::vector<std::string> valueOptions = kPackValueOptions;
    valueOptions.insert(valueOptions.end(), extraValueOptions.begin(), extraValueOptions.end());
    std::vector<std::string> flagOptions = kPackFlagOptions;
    flagOptions.push_back("--no-uninstaller");
    if (!cl.Parse(argc, argv, valueOptions, flagOptions))
        return 2;
    if (cl.help) {
        cl.PrintHelp();
        return 0;
    }
    if (!cl.positional.empty())
        return cl.UsageError(("unexpected argument " + cl.positional[0]).c_str()), 2;
    for (const char* required : {"--script", "--files", "-o"})
        if (!cl.Has(required))
            return cl.UsageError((std::string("missing ") + required).c_str()), 2;
    if (cl.Has("--uninstaller") && cl.Has("--no-uninstaller"))
        return cl.UsageError("give --uninstaller or --no-uninstaller, not both"), 2;
    return -1;
}

int RunPackCommand(int argc, char** argv)
{
    CommandLine cl("pack", kPackUsage);
    int status = ParsePackCommandLine(cl, argc, argv, {});
    if (status >= 0)
        return status;
    // Every product needs a way out: the shipped uninstaller goes in unless
    // the command says otherwise. Without one the package is still made,
    // as packages were before there was an uninstaller to ship.
    std::string error;
    if (!cl.Has("--uninstaller") && !cl.Has("--no-uninstaller")) {
        std::string uninstaller;
        if (FindShippedProgram("tevo-uninstall.exe", uninstaller, error))
            cl.values.push_back({"--uninstaller", uninstaller});
        else
            cl.Warn("note: the package carries no uninstaller: " + error);
    }
    // Written piece by piece: the package is not put together in memory.
    PackageWriter writer;
    PackStats stats;
    if (int rc = PackNodes(cl, writer, &stats))
        return rc;
    const std::string output = cl.Value("-o");
    const uint64_t packageSize = writer.Size();
    if (!writer.WriteTo(output, error))
        return cl.Fail(error);
    if (!cl.Has("-q"))
        printf("%s\n", PackSummary(output, stats.files, stats.inputBytes, packageSize, "package",
                                   ProgressLine::Now() - stats.started)
                           .c_str());
    return 0;
}
