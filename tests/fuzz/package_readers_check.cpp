#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "builder/package_extract.h"
#include "builder/package_listing.h"
#include "fuzz_targets.h"
#include "package/package_node.h"
#include "package/package_reader.h"

bool CheckPackageReaders(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFF0u)
        return true;
    std::vector<uint8_t> package;
    if (size >= 4 && memcmp(data, "tEvo", 4) == 0) {
        package.assign(data, data + size);
    } else {
        // A plain node stream behind a header, scrambled, so that mutations
        // reach the tree and not just the magic.
        const uint32_t seed = 0x5EED5EEDu;
        package.resize(PACKAGE_HEADER_SIZE + size);
        memcpy(package.data(), "tEvo", 4);
        memcpy(package.data() + 4, &seed, 4);
        if (size)
            memcpy(package.data() + PACKAGE_HEADER_SIZE, data, size);
        static KeystreamTable table;
        static bool built = false;
        if (!built) {
            table.Build(seed);
            built = true;
        }
        table.Apply(package.data() + PACKAGE_HEADER_SIZE, (uint32_t)size, PACKAGE_HEADER_SIZE);
    }

    // The installer's load.
    auto reader = std::make_unique<PackageReader>();
    reader->OpenMemory(package.data(), (uint32_t)package.size());
    PackageNode installed;
    bool installerLoads = installed.Load(*reader);

    PackageListing listing;
    bool listLoads = ListPackage(package.data(), (uint32_t)package.size(), listing);

    PackageNode extracted;
    std::string error;
    bool extractLoads = LoadPackageForExtract(package, extracted, error);

    // All three accept exactly the same packages, and a refusal says why.
    if (installerLoads != listLoads || installerLoads != extractLoads)
        return false;
    if (!listLoads && (!listing.error[0] || error.empty()))
        return false;
    return true;
}
