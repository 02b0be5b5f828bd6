#include <stdio.h>

#include <random>

#include "builder/command_line.h"
#include "builder/commands.h"
#include "builder/sys/file_io.h"
#include "builder/pack/inputs.h"
#include "builder/pack/options.h"
#include "builder/pack/queue.h"
#include "builder/pack/package_writer.h"
#include "builder/pack/progress_line.h"
#include "builder/packing_options.h"
#include "builder/shipped_programs.h"
#include "package/package_node.h"
#include "package/setup_features.h"

namespace {

void PrintFindings(const CommandLine& cl, const PackFindings& findings)
{
    for (const std::string& w : findings.warnings)
        cl.Warn(w.substr(0, w.find(": ")) + ": warning" + w.substr(w.find(": ")));
    for (const std::string& e : findings.errors)
        cl.Warn(e);
}

}  // namespace

namespace {

// What the command line says of the packing, beyond the inputs.
struct PackSettings {
    uint32_t seed = std::random_device()();
    CompressLevel level = CompressLevel::Best;
    unsigned jobs = DefaultJobs();
    unsigned format = kDefaultBlockFormat;
    bool streamed = false;
    bool checksum = true;  // the checksum node is the root's first child
    // The feature node switches on what goes beyond the plain steps:
    // without it (--classic) the setup takes no command line, always exits
    // 0 and writes only the plain Uninstall entry.
    bool features = true;
    // The code page the checksum node records for the texts (0: none).
    uint32_t textCodePage = 0;
    bool HasChecksumNode() const { return checksum || textCodePage; }
};

// Reads the settings and the inputs' names. Returns kGoOn, or the exit code.
int ParsePackSettings(const CommandLine& cl, PackSettings& settings, PackInputs& inputs)
{
    if (cl.Has("--seed") && !ParseSeed(cl.Value("--seed"), settings.seed))
        return cl.UsageError(
            "--seed needs a number from 0 to 4294967295 (decimal, or hex with 0x)");
    if (cl.Has("--level") && !ParseLevel(cl.Value("--level"), settings.level))
        return cl.UsageError("--level must be store, fast or best");
    if (int rc = ParseJobsOption(cl, settings.jobs); rc != kGoOn)
        return rc;
    if (cl.Has("--format") && !ParseBlockFormat(cl.Value("--format"), settings.format))
        return cl.UsageError("--format must be 1 or 2");
    settings.streamed = cl.Has("--stream");
    settings.checksum = !cl.Has("--no-checksum");
    settings.features = !cl.Has("--classic");
    if (settings.streamed && (settings.format != 2 || !settings.checksum))
        return cl.UsageError("--stream needs format 2 and the checksum");
    std::string error;
    // The plain form (--classic) is what every installer reads: its texts
    // are in a code page it does not record, 1252 unless told otherwise.
    if (!settings.features)
        inputs.codePage.number = 1252;
    if (cl.Has("--codepage") && !inputs.codePage.Parse(cl.Value("--codepage"), error))
        return cl.UsageError(error);
    if (settings.features)
        settings.textCodePage = inputs.codePage.Recorded();
    else if (inputs.codePage.IsUtf8())
        return cl.UsageError("--codepage utf-8 needs the feature node, which --classic leaves out");
    inputs.script = cl.Value("--script");
    inputs.license = cl.Value("--license");
    inputs.uninstaller = cl.Value("--uninstaller");
    inputs.folder = cl.Value("--files");
    inputs.noLicense = cl.Has("--no-license");
    return ParseArchOption(cl, inputs.arch);
}

// The package's nodes in their order, for the queue to code.
void QueueNodes(PackQueue& queue, const PackSettings& settings, const PackInputs& inputs,
                PackContents& contents)
{
    const std::vector<PackFile>& files = contents.files;
    uint32_t rootChildren = uint32_t(1 + contents.hasLicense + contents.hasUninstaller +
                                     files.size() + settings.HasChecksumNode() + settings.features);
    queue.Add(0, {}, rootChildren, "package root");
    const uint32_t features = FEATURES_ALL | (contents.userScope ? FEATURE_USER_SCOPE : 0);
    if (settings.features)
        queue.Add(NODE_FEATURES,
                  {uint8_t(features), uint8_t(features >> 8), uint8_t(features >> 16),
                   uint8_t(features >> 24)},
                  0, "feature node");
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
}

// Codes the nodes the pack options of `cl` name into `writer`, ready to finish.
int PackNodes(const CommandLine& cl, PackageWriter& writer, PackStats* stats)
{
    PackSettings settings;
    PackInputs inputs;
    if (int rc = ParsePackSettings(cl, settings, inputs); rc != kGoOn)
        return rc;
    const std::string output = cl.Value("-o");

    // Everything is checked before anything is written.
    std::string error;
    if (!CheckPackPlan(inputs, output, error))
        return cl.Fail(error);
    PackContents contents;
    PackFindings findings;
    bool ok = ReadPackInputs(inputs, contents, findings);
    // The expanded contents alone may already be too many: say so before coding them.
    std::string tooLarge =
        settings.streamed ? "" : SetupMemoryWarning(output, 0, contents.inputBytes);
    if (!tooLarge.empty())
        findings.warnings.push_back(tooLarge);
    PrintFindings(cl, findings);
    // Without the feature node the setup knows no scope: it would ask for
    // administrator rights and install for all users.
    if (ok && contents.userScope && !settings.features)
        return cl.Fail(inputs.script + ": scope=user needs the feature node, which --classic "
                       "leaves out");
    if (!ok)
        return kExitBadInput;
    if (cl.Has("--strict") && !findings.warnings.empty())
        return cl.Fail(output + ": not written: " + std::to_string(findings.warnings.size()) +
                       " warning(s) with --strict");

    const double started = ProgressLine::Now();
    writer.textCodePage = settings.textCodePage;
    writer.Begin(settings.seed, settings.level, settings.checksum);
    writer.format = settings.format;
    writer.streamed = settings.streamed;
    PackQueue queue(writer, settings.jobs);
    QueueNodes(queue, settings, inputs, contents);
    ProgressLine progress;
    bool packed = queue.Run(&progress, error);
    progress.Finish();
    if (!packed)
        return cl.Fail(error);
    if (tooLarge.empty() && !settings.streamed) {
        tooLarge =
            SetupMemoryWarning(output, writer.Size(), contents.inputBytes + writer.HeldTwice());
        if (!tooLarge.empty()) {
            PrintFindings(cl, {{}, {tooLarge}});
            if (cl.Has("--strict"))
                return cl.Fail(output + ": not written: 1 warning(s) with --strict");
        }
    }
    if (stats)
        *stats = {contents.files.size(), contents.inputBytes, started};
    return kGoOn;
}

}  // namespace

int MakePackage(const CommandLine& cl, std::vector<uint8_t>& package, PackStats* stats)
{
    PackageWriter writer;
    if (int rc = PackNodes(cl, writer, stats); rc != kGoOn)
        return rc;
    if (!writer.Finish(package))
        return cl.Fail(writer.error);
    return kGoOn;
}

int RunPackCommand(int argc, char** argv)
{
    CommandLine cl("pack", PackingUsage(PackingCommand::Pack));
    if (int rc = ParsePackingCommandLine(cl, argc, argv, PackingCommand::Pack); rc != kGoOn)
        return rc;
    // Every product needs a way out: the shipped uninstaller goes in unless
    // the command says otherwise. Without one the package is still made,
    // as packages were before there was an uninstaller to ship.
    std::string error;
    ProgramArch arch = ProgramArch::X86;
    if (int rc = ParseArchOption(cl, arch); rc != kGoOn)
        return rc;
    if (!cl.Has("--uninstaller") && !cl.Has("--no-uninstaller")) {
        std::string uninstaller;
        if (FindShippedProgram("tevo-uninstall.exe", uninstaller, error, arch))
            cl.values.push_back({"--uninstaller", uninstaller});
        else
            cl.Warn("note: the package carries no uninstaller: " + error);
    }
    // Written piece by piece: the package is not put together in memory.
    PackageWriter writer;
    PackStats stats;
    if (int rc = PackNodes(cl, writer, &stats); rc != kGoOn)
        return rc;
    const std::string output = cl.Value("-o");
    const uint64_t packageSize = writer.Size();
    if (!writer.WriteTo(output, error))
        return cl.Fail(error);
    if (!cl.Has("-q"))
        printf("%s\n", PackSummary(output, stats.files, stats.inputBytes, packageSize, "package",
                                   ProgressLine::Now() - stats.started)
                           .c_str());
    return kExitOk;
}
