#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "builder/command_line.h"
#include "builder/sys/text_encoding.h"

// Reads a package file or a setup program carrying one. On failure `error`
// is one line naming the file and the problem.
bool ReadPackageInput(const std::string& path, std::vector<uint8_t>& package, std::string& error);

// The common start of list and extract: parse (with the command's own
// options), answer --help, check the number of arguments, take --codepage
// into `codePage` and read the package named first. Returns kGoOn, or the
// exit code.
int StartPackageCommand(CommandLine& cl, int argc, char** argv, size_t positionalCount,
                        const char* countProblem, std::vector<uint8_t>& package,
                        const std::vector<std::string>& valueOptions = {},
                        const std::vector<std::string>& flagOptions = {},
                        CodePage* codePage = nullptr);
