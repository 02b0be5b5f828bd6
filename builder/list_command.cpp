#include <stdio.h>

#include "builder/commands.h"
#include "builder/package_input.h"
#include "builder/package_listing.h"

static const char kListUsage[] =
    "usage: tevo-build list FILE\n"
    "  Prints the package tree of FILE (a package or a setup program): one line\n"
    "  per node with its key, stored and expanded size, whether it is compressed,\n"
    "  and the path of each file. Exit 1 when the package does not load fully.\n";

int RunListCommand(int argc, char** argv) {
    CommandLine cl("list", kListUsage);
    std::vector<uint8_t> package;
    int exitCode = StartPackageCommand(cl, argc, argv, 1, "list needs exactly one FILE", package);
    if (exitCode >= 0) return exitCode;
    const std::string& path = cl.positional[0];
    PackageListing listing;
    bool complete = ListPackage(package.data(), uint32_t(package.size()), listing);
    PrintPackageListing(listing, stdout);
    fflush(stdout);
    if (!complete) {
        return cl.Fail(path + ": package does not load: " + listing.error);
    }
    return 0;
}
