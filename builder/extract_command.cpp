#include <stdio.h>

#include "builder/commands.h"
#include "builder/package_input.h"
#include "builder/package_extract.h"

static const char kExtractUsage[] =
    "usage: tevo-build extract FILE DIR\n"
    "  Writes the contents of FILE (a package or a setup program) below DIR:\n"
    "  script.txt, license.txt, uninstaller.bin and files/<path> for each file.\n"
    "  A package that does not load fully, or a path that would land outside\n"
    "  DIR, writes nothing and exits 1.\n";

int RunExtractCommand(int argc, char** argv) {
    CommandLine cl("extract", kExtractUsage);
    std::vector<uint8_t> package;
    int exitCode = StartPackageCommand(cl, argc, argv, 2, "extract needs FILE and DIR", package);
    if (exitCode >= 0) return exitCode;
    const std::string& path = cl.positional[0];
    std::string error;
    std::vector<std::string> warnings;
    bool ok = ExtractPackage(package, cl.positional[1], error, warnings);
    for (const std::string& w : warnings) cl.Warn(path + ": warning: " + w);
    if (!ok) return cl.Fail(path + ": " + error);
    return 0;
}
