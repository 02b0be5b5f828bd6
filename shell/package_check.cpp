#include "shell/package_check.h"

#include "package/package_checksum.h"
#include "package/file_entry.h"
#include "package/tree_load.h"

bool PackageLooksSound(const PackageNode& root)
{
    // Without a script there is no application name, title or shortcut list.
    // A file path that climbs out of the install directory would let the
    // package write anywhere on the disk.
    return root.FirstChild(NODE_SCRIPT) != nullptr && PackagePathsAreSafe(root);
}

bool LoadSetupPackage(PackageReader& reader, PackageNode& root, const void* bytes, uint32_t length,
                      bool* outOfMemory)
{
    if (outOfMemory)
        *outOfMemory = false;
    if (!bytes || !reader.OpenMemory(bytes, length))
        return false;
    LoadReport report;
    if (!LoadPackageTree(root, reader, &report)) {
        if (outOfMemory)
            *outOfMemory = report.failure == LOAD_OUT_OF_MEMORY;
        return false;
    }
    // A package whose checksum node disagrees with what loaded is damaged.
    ChecksumState checksum = CheckPackageChecksum(root);
    if (checksum == CHECKSUM_MISMATCH || checksum == CHECKSUM_MALFORMED)
        return false;
    return PackageLooksSound(root);
}
