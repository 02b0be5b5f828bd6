/*
 * Reads the file whole and hands it on unchanged, or, when it looks like a PE program, has
 * ReadPackageFromPE take the package out of it.
 */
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
