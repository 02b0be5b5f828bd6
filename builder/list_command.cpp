#include <stdio.h>

#include "builder/command_help.h"
#include "builder/command_line.h"
#include "builder/commands.h"
#include "builder/read/input.h"
#include "builder/read/listing.h"
#include "builder/sys/text_encoding.h"

static const CommandHelp kListHelp = {
    "list",
    "FILE",
    "Prints the package tree of FILE (a package or a setup program): one line per node with its "
    "key, stored and expanded size, whether it is compressed, and the path of each file, then "
    "the checksum and the code page the package records for its texts. Exit 1 when the package "
    "does not load fully or its checksum does not match; a warning when the installer would refuse it for another reason (no script, an unsafe "
    "path).",
    {{"--codepage", nullptr, "CP", false, false, kReadCodePageHelp}},
};

int RunListCommand(int argc, char** argv)
{
    CommandLine cl(kListHelp);
    std::vector<uint8_t> package;
    CodePage codePage;
    int exitCode = StartPackageCommand(cl, argc, argv, 1, "list needs exactly one FILE", package,
                                       &codePage);
    if (exitCode != kGoOn)
        return exitCode;
    const std::string& path = cl.positional[0];
    PackageListing listing;
    bool complete = ListPackage(package.data(), uint32_t(package.size()), listing);
    // The listing is ASCII but for the file names, which are in the code page.
    std::string text;
    WritePackageListing(listing, {[](void* to, const char* piece, size_t length) {
                                      static_cast<std::string*>(to)->append(piece, length);
                                  },
                                  &text});
    if (!cl.Has("--codepage"))
        codePage = RecordedCodePage(listing.textCodePage);
    fputs(codePage.ToUtf8(text).c_str(), stdout);
    fflush(stdout);
    if (!complete)
        return cl.Fail(path + ": package does not load: " + listing.error);
    // The installer's rule: what it refuses, it calls damaged. A package
    // without a script or with a path that leaves the folder is still listed
    // in full, as it is a package: the tree shows what is wrong.
    const std::string why = PackageVerdictText(listing.verdict);
    if (listing.verdict == PACKAGE_CHECKSUM_MISMATCH ||
        listing.verdict == PACKAGE_CHECKSUM_MALFORMED)
        return cl.Fail(path + ": " + why + ": the package is damaged");
    if (listing.verdict != PACKAGE_ACCEPTED)
        cl.Warn(path + ": warning: " + why + ": the installer refuses the package as damaged");
    return kExitOk;
}
