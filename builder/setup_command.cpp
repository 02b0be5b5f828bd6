// tevo-build setup: script, licence and folder in, setup program out, in one
// step: the pack and embed steps run in memory, no package file is left.
#include <stdio.h>

#include "builder/command_line.h"
#include "builder/commands.h"
#include "builder/embed_checks.h"
#include "builder/sys/input_guard.h"
#include "builder/pack/options.h"
#include "builder/pack/progress_line.h"
#include "builder/packing_options.h"
#include "builder/shipped_programs.h"

namespace {

std::string HowToPass(const char* option, const char* alternative)
{
    return std::string("; pass ") + option + " FILE" + alternative;
}

}  // namespace

int RunSetupCommand(int argc, char** argv)
{
    CommandLine cl("setup", PackingUsage(PackingCommand::Setup));
    if (int rc = ParsePackingCommandLine(cl, argc, argv, PackingCommand::Setup); rc != kGoOn)
        return rc;

    // Find the shipped programs before the long part, packing. The stub
    // names the setup's architecture when it is given.
    std::string stub = cl.Value("--stub"), error;
    ProgramArch arch = ProgramArch::X86;
    if (int rc = ParseArchOption(cl, arch); rc != kGoOn)
        return rc;
    if (!stub.empty()) {
        if (!CheckStubArch(stub, cl.Has("--arch"), arch, error))
            return cl.Fail(error);
    } else if (!FindShippedProgram("tevo-stub.exe", stub, error, arch)) {
        return cl.Fail("no installer stub: " + error +
                       HowToPass("--stub", " (the installer stub, tevo-stub.exe)"));
    } else if (!CheckStubArch(stub, true, arch, error)) {
        return cl.Fail(error);  // an install with the two kinds mixed up
    }
    if (!cl.Has("--arch"))
        cl.values.push_back({"--arch", ProgramArchName(arch)});
    if (!cl.Has("--uninstaller") && !cl.Has("--no-uninstaller")) {
        std::string uninstaller;
        if (!FindShippedProgram("tevo-uninstall.exe", uninstaller, error, arch))
            return cl.Fail("no uninstaller: " + error +
                           HowToPass("--uninstaller", " or --no-uninstaller"));
        cl.values.push_back({"--uninstaller", uninstaller});
    }

    // The stub is an input too: never written over, checked before packing.
    if (!CheckRegularInput(stub, error) || !CheckOutputApart(cl.Value("-o"), {stub}, {}, error))
        return cl.Fail(error);
    // The setup is written from the package in memory, without a copy.
    std::vector<uint8_t> package;
    BytePieces setup;
    PackStats stats;
    if (int rc = MakePackage(cl, package, &stats); rc != kGoOn)
        return rc;
    if (int rc = MakeSetupProgram(cl, stub, package, "package", setup); rc != kGoOn)
        return rc;
    if (int rc = WriteSetupProgram(cl, cl.Value("-o"), setup, stub); rc != kGoOn)
        return rc;
    if (!cl.Has("-q"))
        printf("%s\n", PackSummary(cl.Value("-o"), stats.files, stats.inputBytes, setup.Size(),
                                   "setup", ProgressLine::Now() - stats.started)
                           .c_str());
    return kExitOk;
}
