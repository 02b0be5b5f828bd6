#include "shell/package_check.h"

#include "package/safe_path.h"

bool PackageLooksSound(const PackageNode& root)
{
    // Without a script there is no application name, title or shortcut list.
    // A file path that climbs out of the install directory would let the
    // package write anywhere on the disk.
    return root.FirstChild(NODE_SCRIPT) != nullptr &&
           PackagePathsAreSafe(root);
}

bool LoadSetupPackage(PackageReader& reader, PackageNode& root, const void* bytes,
                      uint32_t length)
{
    if (!bytes || !reader.OpenMemory(bytes, length))
        return false;
    if (!root.Load(reader))
        return false;
    return PackageLooksSound(root);
}
