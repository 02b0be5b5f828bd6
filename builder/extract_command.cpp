#include <dirent.h>
#include <stdio.h>
#include <string.h>

#include "builder/command_help.h"
#include "builder/command_line.h"
#include "builder/commands.h"
#include "builder/read/extract.h"
#include "builder/read/input.h"
#include "builder/sys/text_encoding.h"

static const CommandHelp kExtractHelp = {
    "extract",
    "FILE DIR",
    "Writes the contents of FILE (a package or a setup program) below DIR: script.txt, "
    "license.txt, uninstaller.bin and files/<path> for each file. A package that does not load "
    "fully, or a path that would land outside DIR, writes nothing and exits 1; so does a package "
    "whose checksum does not match, unless --ignore-checksum is given.",
    {{"--codepage", nullptr, "CP", false, false, kReadCodePageHelp},
     {"--force", nullptr, nullptr, false, false, "write into DIR even when it is not empty"},
     {"--ignore-checksum", nullptr, nullptr, false, false,
      "extract a package whose checksum does not match (what is left of a damaged setup), with "
      "a warning"}},
};

namespace {

// Whether `folder` exists and holds anything; false when it does not exist.
bool HoldsAnything(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    // Every failure of opendir ends here, so a path that is a plain file also counts as holding
    // nothing.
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
    CommandLine cl(kExtractHelp);
    std::vector<uint8_t> package;
    CodePage codePage;
    int exitCode = StartPackageCommand(cl, argc, argv, 2, "extract needs FILE and DIR", package,
                                       &codePage);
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
        ExtractPackage(package, folder, error, warnings, cl.Has("--codepage") ? &codePage : nullptr,
                       cl.Has("--ignore-checksum"));
    for (const std::string& w : warnings)
        cl.Warn(path + ": warning: " + w);
    if (!ok)
        return cl.Fail(path + ": " + error);
    return kExitOk;
}
