/*
 * Turns the input into one package, loads it three ways into separate results, and compares only
 * the verdicts and error texts, not the trees.
 */
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "builder/read/extract.h"
#include "builder/read/listing.h"
#include "fuzz_targets.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/tree_load.h"

bool CheckPackageReaders(const uint8_t* data, size_t size)
{
    // Leaves room for the header that may be added, so the casts to uint32_t below cut nothing.
    if (size > 0x7FFFFFF0u)
        return true;
    std::vector<uint8_t> package = FuzzBytesAsPackage(data, size);

    // The installer's load.
    auto reader = std::make_unique<PackageReader>();
    // The result can go unused: after a refused open the tree load must fail too, which
    // CheckPackageLoad verifies.
    reader->OpenMemory(package.data(), (uint32_t)package.size());
    PackageNode installed;
    bool installerLoads = LoadPackageTree(installed, *reader, nullptr);

    PackageListing listing;
    bool listLoads = ListPackage(package.data(), (uint32_t)package.size(), listing);

    PackageNode extracted;
    std::string error;
    bool extractLoads = LoadPackageForExtract(package, extracted, error);

    // All three accept exactly the same packages, and a refusal says why.
    if (installerLoads != listLoads || installerLoads != extractLoads)
        return false;
    // The verdicts are equal here, so listLoads also speaks for extract.
    if (!listLoads && (!listing.error[0] || error.empty()))
        return false;
    return true;
}
