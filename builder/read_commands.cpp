// What list and extract share: both start from a package file or a setup
// program named first on their command line.
#include "builder/command_line.h"
#include "builder/commands.h"
#include "builder/read/input.h"
#include "builder/sys/text_encoding.h"

const char kReadCodePageHelp[] =
    "the code page to read the package's texts in: " TEVO_CODE_PAGE_CHOICES
    ". Without it, a package is read in the code page it records, or 1252. Names and texts are "
    "shown as UTF-8 (raw: their bytes as they are)";

int StartPackageCommand(CommandLine& cl, int argc, char** argv, size_t positionalCount,
                        const char* countProblem, std::vector<uint8_t>& package,
                        CodePage* codePage)
{
    if (int rc = cl.Parse(argc, argv); rc != kGoOn)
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
