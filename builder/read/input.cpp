#include "builder/read/input.h"

#include "builder/sys/file_io.h"
#include "builder/pe/setup_resource.h"

bool ReadPackageInput(const std::string& path, std::vector<uint8_t>& package, std::string& error)
{
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file, error))
        return false;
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

int StartPackageCommand(CommandLine& cl, int argc, char** argv, size_t positionalCount,
                        const char* countProblem, std::vector<uint8_t>& package,
                        const std::vector<std::string>& valueOptions,
                        const std::vector<std::string>& flagOptions, CodePage* codePage)
{
    if (!cl.Parse(argc, argv, valueOptions, flagOptions))
        return 2;
    if (cl.help) {
        cl.PrintHelp();
        return 0;
    }
    if (cl.positional.size() != positionalCount) {
        cl.UsageError(countProblem);
        return 2;
    }
    std::string error;
    if (codePage && cl.Has("--codepage") && !codePage->Parse(cl.Value("--codepage"), error)) {
        cl.UsageError(error.c_str());
        return 2;
    }
    if (!ReadPackageInput(cl.positional[0], package, error)) {
        return cl.Fail(error);
    }
    return -1;
}
