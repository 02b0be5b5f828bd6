// tevo-build: packs a folder into an installer package, embeds it into the
// installer stub, and lists or extracts packages and setup programs.
#include <stdio.h>
#include <string.h>

#include "builder/command_line.h"
#include "builder/commands.h"
#include "builder/sys/large_pages.h"

extern const char kBuilderVersion[];

static const char kUsage[] =
    "usage: tevo-build COMMAND [ARGS]\n"
    "commands:\n"
    "  setup     make a setup program from a setup script, licence and folder in one step:\n"
    "              tevo-build setup --script s.txt --files app/ --license l.txt -o setup.exe\n"
    "  pack      pack a setup script, licence, uninstaller and folder into a package\n"
    "  embed     put a package into the installer stub, making a setup program\n"
    "  list      print the node tree of a package or setup program\n"
    "  extract   write the contents of a package or setup program to a folder\n"
    "Run 'tevo-build COMMAND --help' for a command's options, 'tevo-build --version' for the version.\n";

int main(int argc, char** argv)
{
    UseLargePagesForPackages();
    if (argc < 2) {
        fputs(kUsage, stderr);
        return kExitUsage;
    }
    const char* command = argv[1];
    if (!strcmp(command, "--help") || !strcmp(command, "-h") || !strcmp(command, "help")) {
        printf("%s\n%s", kBuilderVersion, kUsage);
        return kExitOk;
    }
    if (!strcmp(command, "--version")) {
        printf("%s\n", kBuilderVersion);
        return kExitOk;
    }
    static const struct {
        const char* name;
        int (*run)(int, char**);
    } commands[] = {
        {"setup", RunSetupCommand},     {"pack", RunPackCommand},   {"list", RunListCommand},
        {"extract", RunExtractCommand}, {"embed", RunEmbedCommand},
    };
    for (const auto& c : commands)
        if (!strcmp(command, c.name))
            return c.run(argc - 1, argv + 1);
    fprintf(stderr, "tevo-build: unknown command '%s'\nRun 'tevo-build --help' for the commands.\n",
            command);
    return kExitUsage;
}
