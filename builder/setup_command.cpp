// tevo-build setup: script, licence and folder in, setup program out, in one
// step: the pack and embed steps run in memory, no package file is left.
#include <stdio.h>

#include "builder/command_line.h"
#include "builder/commands.h"
#include "builder/sys/input_guard.h"
#include "builder/pack/options.h"
#include "builder/pack/progress_line.h"
#include "builder/shipped_programs.h"

namespace {

const char kSetupUsage[] =
    "usage: tevo-build setup --script FILE --files DIR [--license FILE]\n"
    "                        [--uninstaller FILE | --no-uninstaller] [--stub FILE]\n"
    "                        [--level store|fast|best] [--format 1|2] [--jobs N] [--seed N]\n"
    "                        [--codepage CP]\n"
    "                        [--strict] [--no-license] [-q] -o SETUP\n"
    "  Makes the setup program SETUP in one step: packs the setup script, the\n"
    "  licence, the uninstaller and every file below DIR, and embeds the package\n"
    "  into the installer stub. SETUP is replaced only when complete.\n"
    "  --stub FILE         installer stub (default: the shipped tevo-stub.exe)\n"
    "  --uninstaller FILE  uninstaller the setup installs (default: the shipped\n"
    "                      tevo-uninstall.exe)\n"
    "  --no-uninstaller    carry no uninstaller\n"
    "  --seed N            scrambling seed, 0 to 4294967295 (default: random);\n"
    "                      the same inputs and seed give the same SETUP byte for byte\n"
    "  --level L           store: no compression; fast; best: smallest (default)\n"
    "  --format F          block format: 1, each file on its own, or 2, solid and\n"
    "                      far smaller (the stub must read it); default 1\n"
    "  -j, --jobs N        threads to code with (default: one per core); SETUP is\n"
    "                      the same for every N\n"
    "  --codepage CP       the Windows code page of the installer's texts: 1252\n"
    "                      (default), 874, 1250 to 1258, or raw; names, script and\n"
    "                      licence are read as UTF-8 and converted\n"
    "  --strict            fail on any warning (script check, long paths, missing\n"
    "                      icon= program, links out of DIR, over 3.75 GiB to load)\n"
    "  --no-license        make a setup without a licence (it installs nothing)\n"
    "  -q                  no summary line\n"
    "  The shipped programs are looked for in <dir of tevo-build>/../share/tevo/.\n";

std::string HowToPass(const char* option, const char* alternative)
{
    return std::string("; pass ") + option + " FILE" + alternative;
}

}  // namespace

int RunSetupCommand(int argc, char** argv)
{
    CommandLine cl("setup", kSetupUsage);
    int status = ParsePackCommandLine(cl, argc, argv, {"--stub"});
    if (status >= 0)
        return status;

    // Find the shipped programs before the long part, packing.
    std::string stub = cl.Value("--stub"), error;
    if (stub.empty() && !FindShippedProgram("tevo-stub.exe", stub, error))
        return cl.Fail("no installer stub: " + error +
                       HowToPass("--stub", " (the installer stub, tevo-stub.exe)"));
    if (!cl.Has("--uninstaller") && !cl.Has("--no-uninstaller")) {
        std::string uninstaller;
        if (!FindShippedProgram("tevo-uninstall.exe", uninstaller, error))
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
    if (int rc = MakePackage(cl, package, &stats))
        return rc;
    if (int rc = MakeSetupProgram(cl, stub, package, "package", setup))
        return rc;
    if (int rc = WriteSetupProgram(cl, cl.Value("-o"), setup, stub))
        return rc;
    if (!cl.Has("-q"))
        printf("%s\n", PackSummary(cl.Value("-o"), stats.files, stats.inputBytes, setup.Size(),
                                   "setup", ProgressLine::Now() - stats.started)
                           .c_str());
    return 0;
}
