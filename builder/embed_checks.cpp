#include "builder/embed_checks.h"

#include "builder/file_io.h"
#include "builder/input_guard.h"
#include "builder/package_listing.h"
#include "builder/package_resource.h"

bool CheckEmbedPlan(const std::string& stubPath, const std::string& packagePath,
                    const std::string& output, std::string& error)
{
    return CheckRegularInput(stubPath, error) && CheckRegularInput(packagePath, error) &&
           CheckOutputApart(output, {stubPath, packagePath}, {}, error);
}

bool CheckStub(const std::string& stubPath, const std::vector<uint8_t>& stub, std::string& error)
{
    if (CheckInstallerStub(stub, error))
        return true;
    error = stubPath + ": " + error;
    return false;
}

bool CheckPackageLoads(const std::string& packagePath, const std::vector<uint8_t>& package,
                       std::string& error)
{
    if (package.empty()) {
        error = packagePath + ": is empty, not a package";
        return false;
    }
    if (LooksLikePE(package)) {
        error = packagePath + ": is a Windows program, not a package (arguments swapped?)";
        return false;
    }
    if (package.size() > kMaxPackageBytes) {
        error = packagePath + ": larger than 4 GiB, which a package cannot hold";
        return false;
    }
    PackageListing listing;
    if (!ListPackage(package.data(), uint32_t(package.size()), listing)) {
        error = packagePath + ": package does not load: " + listing.error +
                "; the setup would only say it is damaged";
        return false;
    }
    return true;
}
