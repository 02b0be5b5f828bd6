// tevo-build: packs a folder into an installer package, embeds it into the
// installer stub, and lists or extracts packages and setup programs.
#include <stdio.h>
#include <string.h>

#include <string>

#include "builder/command_line.h"
#include "builder/commands.h"
#include "builder/sys/large_pages.h"

extern const char kBuilderVersion[];

namespace {

// The commands, in the order the help lists them.
const struct Command {
    const char* name;
    // Receives the arguments from the command's own name onwards; what it returns becomes the exit
    // code of the process.
    int (*run)(int, char**);
    const char* summary;
} kCommands[] = {
    {"setup", RunSetupCommand,
     "make a setup program from a setup script, licence and folder in one step:\n"
     "              tevo-build setup --script s.txt --files app/ --license l.txt -o setup.exe"},
    {"pack", RunPackCommand, "pack a setup script, licence, uninstaller and folder into a package"},
    {"embed", RunEmbedCommand, "put a package into the installer stub, making a setup program"},
    {"list", RunListCommand, "print the node tree of a package or setup program"},
    {"extract", RunExtractCommand, "write the contents of a package or setup program to a folder"},
};

std::string Usage()
{
    std::string text = "usage: tevo-build COMMAND [ARGS]\ncommands:\n";
    // Pads each name to ten columns: "list" gets six spaces. A name of ten letters would touch its
    // summary, and a longer one would be cut.
    for (const Command& c : kCommands)
        text += "  " + (c.name + std::string(10, ' ')).substr(0, 10) + c.summary + "\n";
    return text + "Run 'tevo-build COMMAND --help' for a command's options, 'tevo-build --version' "
                  "for the version.\n";
}

}  // namespace

int main(int argc, char** argv)
{
    // Stands ahead of the dispatch, so it has run before a command allocates its buffers.
    UseLargePagesForPackages();
    if (argc < 2) {
        fputs(Usage().c_str(), stderr);
        return kExitUsage;
    }
    const char* command = argv[1];
    // Only the first argument is compared, so in "list --help" the option is left to the command.
    // Help that was asked for goes to stdout and succeeds; the same text for a missing command
    // goes to stderr with kExitUsage.
    if (!strcmp(command, "--help") || !strcmp(command, "-h") || !strcmp(command, "help")) {
        printf("%s\n%s", kBuilderVersion, Usage().c_str());
        return kExitOk;
    }
    if (!strcmp(command, "--version")) {
        printf("%s\n", kBuilderVersion);
        return kExitOk;
    }
    // Drops the program name: for "tevo-build list a.pkg" the command sees argc 2 and argv[0]
    // "list".
    for (const Command& c : kCommands)
        if (!strcmp(command, c.name))
            return c.run(argc - 1, argv + 1);
    fprintf(stderr, "tevo-build: unknown command '%s'\nRun 'tevo-build --help' for the commands.\n",
            command);
    return kExitUsage;
}
