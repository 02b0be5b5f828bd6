#include <dirent.h>
#include <stdio.h>
#include <string.h>

#include "builder/command_line.h"
#include "builder/commands.h"
#include "builder/read/extract.h"
#include "builder/read/input.h"
#include "builder/sys/text_encoding.h"

static const char kExtractUsage[] =
    "usage: tevo-build extract FILE DIR [--codepage CP] [--force] [--ignore-checksum]\n"
    "  Writes the contents of FILE (a package or a setup program) below DIR:\n"
    "  script.txt, license.txt, uninstaller.bin and files/<path> for each file.\n"
    "  A package that does not load fully, or a path that would land outside\n"
    "  DIR, writes nothing and exits 1; so does a package whose checksum does\n"
    "  not match, unless --ignore-checksum is given.\n"
    "  --codepage CP  the code page the package's texts are in: 1252 (default),\n"
    "                 874, 932, 936, 949, 950, 1250 to 1258, or raw; names and texts\n"
    "                 are written as UTF-8\n"
    "  --force        write into DIR even when it is not empty\n"
    "  --ignore-checksum  extract a package whose checksum does not match (what is\n"
    "                 left of a damaged setup), with a warning\n";

namespace {

// Whether `folder` exists and holds anything; false when it does not exist.
bool HoldsAnything(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool any = false;
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            any = true;
            break;
        }
    }
    closedir(dir);
    return any;
}

}  // namespace

int RunExtractCommand(int argc, char** argv)
{
    CommandLine cl("extract", kExtractUsage);
    std::vector<uint8_t> package;
    CodePage codePage;
    int exitCode = StartPackageCommand(cl, argc, argv, 2, "extract needs FILE and DIR", package,
                                       {"--codepage"}, {"--force", "--ignore-checksum"}, &codePage);
    if (exitCode != kGoOn)
        return exitCode;
    const std::string& path = cl.positional[0];
    const std::string& folder = cl.positional[1];
    if (!cl.Has("--force") && HoldsAnything(folder))
        return cl.Fail(folder +
                       ": folder is not empty; extract into a new or empty folder, or add --force");
    std::string error;
    std::vector<std::string> warnings;
    bool ok =
        ExtractPackage(package, folder, error, warnings, codePage, cl.Has("--ignore-checksum"));
    for (const std::string& w : warnings)
        cl.Warn(path + ": warning: " + w);
    if (!ok)
        return cl.Fail(path + ": " + error);
    return kExitOk;
}
