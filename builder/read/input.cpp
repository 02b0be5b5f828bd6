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
    if (int rc = cl.Parse(argc, argv, valueOptions, flagOptions); rc != kGoOn)
        return rc;
    if (cl.positional.size() != positionalCount)
        return cl.UsageError(countProblem);
    std::string error;
    if (codePage && cl.Has("--codepage") && !codePage->Parse(cl.Value("--codepage"), error))
        return cl.UsageError(error);
    if (!ReadPackageInput(cl.positional[0], package, error))
        return cl.Fail(error);
    return kGoOn;
}
