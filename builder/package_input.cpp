/*
 * Gets package bytes from a plain package file or out of a Windows program that carries one, and
 * gives commands that read a package their common start.
 */
#include "builder/command_line.h"
#include "builder/file_io.h"
#include "builder/pe_resources.h"

bool ReadPackageInput(const std::string& path, std::vector<uint8_t>& package, std::string& error) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file, error)) return false;
    if (!LooksLikePE(file)) {
        package = std::move(file);
        return true;
    }
    if (!ReadPackageFromPE(file, package, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Returns the exit code to end with (0 after help, 1 for unreadable input, 2 for wrong usage), or
// -1 when the package is loaded and the command goes on. positionalCount must be at least 1.
int StartPackageCommand(CommandLine& cl, int argc, char** argv, size_t positionalCount,
                        const char* countProblem, std::vector<uint8_t>& package) {
    if (!cl.Parse(argc, argv, {}, {})) return 2;
    if (cl.help) {
        cl.PrintHelp();
        return 0;
    }
    if (cl.positional.size() != positionalCount) {
        cl.UsageError(countProblem);
        return 2;
    }
    std::string error;
    if (!ReadPackageInput(cl.positional[0], package, error)) {
        fprintf(stderr, "tevo-build: %s\n", error.c_str());
        return 1;
    }
    return -1;
}
