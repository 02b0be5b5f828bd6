/*
 * Boils loading and judging a package down to yes or no; both ways of loading fill the same
 * report.
 */
#include "shell/package_check.h"

#include "package/package_acceptance.h"

bool LoadSetupPackage(PackageReader& reader, PackageNode& root, const void* bytes, uint32_t length,
                      bool* outOfMemory)
{
    LoadReport report;
    PackageVerdict verdict = reader.IsOpen()
                                 ? LoadAndJudgeOpenPackage(reader, root, &report)
                                 : LoadAndJudgePackage(reader, root, bytes, length, &report);
    // Written on success too, so the caller's old value does not survive.
    if (outOfMemory)
        *outOfMemory = report.failure == LOAD_OUT_OF_MEMORY;
    return verdict == PACKAGE_ACCEPTED;
}
