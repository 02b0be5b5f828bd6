#pragma once
// The tevo-build commands. Each takes argv with argv[0] the command name and
// returns its exit code: kExitOk, kExitBadInput or kExitUsage (command_line.h).
#include <stdint.h>

#include <string>
#include <vector>

#include "builder/sys/byte_pieces.h"

int RunPackCommand(int argc, char** argv);
int RunListCommand(int argc, char** argv);
int RunExtractCommand(int argc, char** argv);
// embed --stub STUB PACKAGE -o SETUP
int RunEmbedCommand(int argc, char** argv);
int RunSetupCommand(int argc, char** argv);

struct CommandLine;
struct CodePage;

// What --codepage means to list and extract.
extern const char kReadCodePageHelp[];

// The common start of list and extract: parse (with the options of the
// command's help table, which `cl` was made from), answer --help, check the number of arguments, take --codepage
// into `codePage` and read the package named first. Returns kGoOn, or the
// exit code.
int StartPackageCommand(CommandLine& cl, int argc, char** argv, size_t positionalCount,
                        const char* countProblem, std::vector<uint8_t>& package,
                        CodePage* codePage = nullptr);

// What a pack took in, for the summary line.
struct PackStats {
    size_t files = 0;
    uint64_t inputBytes = 0;
    double started = 0;  // when packing began, on ProgressLine's clock
};
// The steps pack, embed and setup share, so each command gets every check.
// Each returns kGoOn, or the command's exit code after printing the problem.

// Packs what the pack options of `cl` name into `package`, in memory, after
// every check of the inputs and of the output `-o` names.
int MakePackage(const CommandLine& cl, std::vector<uint8_t>& package, PackStats* stats = nullptr);
// Puts `package` (named `packageName` in messages) into the stub's resources,
// after checking that the stub is a tEvo installer and the installer takes the
// package (both skipped with --unchecked). `setup` points at the package's bytes
// (no copy): keep `package` until the setup is written.
int MakeSetupProgram(const CommandLine& cl, const std::string& stubPath,
                     const std::vector<uint8_t>& package, const std::string& packageName,
                     BytePieces& setup);
// Writes the setup program atomically, with the stub's permission bits.
int WriteSetupProgram(const CommandLine& cl, const std::string& output, const BytePieces& setup,
                      const std::string& stubPath);
