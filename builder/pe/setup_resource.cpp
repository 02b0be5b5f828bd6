#include "builder/pe/setup_resource.h"

#include <algorithm>
#include <cstring>

#include "builder/pe/pe_resource_section.h"
#include "shared/package_locator.h"
#include "shared/package_resource_id.h"

namespace {

const pe::ResourceKey kPackageType = pe::ResourceKey::Name("BIN");
constexpr uint32_t kPackageId = IDR_PACKAGE;
constexpr uint32_t kPackageLanguage = 1033;

}  // namespace

bool LooksLikePE(const std::vector<uint8_t>& file)
{
    // The 4-byte offset read below lies at 0x3c to 0x3f, so at least 0x40 bytes are needed.
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z')
        return false;
    const uint32_t peOffset = pe::Read32(&file[0x3c]);
    // The offset comes from the file: it is checked before the subtraction, and four bytes must be
    // left for the signature.
    return peOffset <= file.size() && file.size() - peOffset >= 4 &&
           std::memcmp(&file[peOffset], "PE\0\0", 4) == 0;
}

bool ReadPackageFromPE(const std::vector<uint8_t>& file, std::vector<uint8_t>& package,
                       std::string& error)
{
    pe::Image image;
    pe::ResourceNode root;
    if (!pe::ParseImage(file, image, error) || !pe::ReadResourceTree(file, image, root, error))
        return false;
    const pe::ResourceNode* type = root.FindChild(kPackageType);
    const pe::ResourceNode* name =
        type ? type->FindChild(pe::ResourceKey::Id(kPackageId)) : nullptr;
    if (!name || !name->isDirectory || name->children.empty()) {
        error = "has no package (resource \"BIN\" #" + std::to_string(kPackageId) + ")";
        return false;
    }
    // The language EmbedPackage writes is preferred; a package stored under another one is still
    // found as the first child.
    const pe::ResourceNode* leaf = name->FindChild(pe::ResourceKey::Id(kPackageLanguage));
    if (!leaf)
        leaf = &name->children.front();
    if (leaf->isDirectory) {
        error = "has a damaged package resource (a directory where the data belongs)";
        return false;
    }
    PackageLocator locator;
    // Bytes that are no locator are the package itself.
    if (!ReadPackageLocator(leaf->data.data(), uint32_t(leaf->data.size()), &locator)) {
        package = leaf->data;
        return true;
    }
    // Compared without adding offset and size, which could overflow. In a file of 1000 bytes,
    // offset 900 with size 100 passes and size 101 fails.
    if (locator.offset > file.size() || file.size() - locator.offset < locator.size) {
        error = "has a package locator that points past the end of the file";
        return false;
    }
    package.assign(file.begin() + locator.offset, file.begin() + locator.offset + locator.size);
    return true;
}

uint32_t StubBlockFormats(const std::vector<uint8_t>& stub)
{
    const uint32_t kFirstOnly = 1u << 1;
    pe::Image image;
    pe::ResourceNode root;
    std::string ignored;
    if (!pe::ParseImage(stub, image, ignored) || !pe::ReadResourceTree(stub, image, root, ignored))
        return kFirstOnly;
    const pe::ResourceNode* type = root.FindChild(pe::ResourceKey::Id(10));  // RT_RCDATA
    const pe::ResourceNode* name =
        type ? type->FindChild(pe::ResourceKey::Id(IDR_BLOCK_FORMATS)) : nullptr;
    if (!name || !name->isDirectory || name->children.empty() || name->children.front().isDirectory)
        return kFirstOnly;
    uint32_t formats = kFirstOnly;
    for (uint8_t c : name->children.front().data)
        if (c >= '1' && c <= '9')
            formats |= 1u << (c - '0');
        else if (c == 'S')
            formats |= STUB_READS_STREAMED;
        else if (c == 'U')
            formats |= STUB_READS_USER_SCOPE;
        else if (c == 'W')
            formats |= STUB_READS_CODE_PAGES;
    return formats;
}

namespace {

// The stub without the package an earlier embed put after its image: a
// setup made into a setup again keeps one package, not two.
std::vector<uint8_t> WithoutPackageAfterImage(const std::vector<uint8_t>& stub,
                                              const pe::ResourceNode& name)
{
    // Cuts only if the located package ends exactly at the end of the file: with 5000 bytes,
    // offset 4000 and size 1000, the first 4000 stay. Otherwise the stub is returned whole.
    for (const pe::ResourceNode& leaf : name.children) {
        PackageLocator locator;
        if (!leaf.isDirectory &&
            ReadPackageLocator(leaf.data.data(), uint32_t(leaf.data.size()), &locator) &&
            locator.offset <= stub.size() && stub.size() - locator.offset == locator.size)
            return std::vector<uint8_t>(stub.begin(), stub.begin() + locator.offset);
    }
    return stub;
}

const char kAskAdministrator[] = "level=\"requireAdministrator\"";
// The same length: nothing after it in the manifest moves.
const char kAskInvoker[] = "level=\"asInvoker\"           ";
static_assert(sizeof kAskAdministrator == sizeof kAskInvoker);
const size_t kLevelLength = sizeof kAskInvoker - 1;

// The leaves of every application manifest (type 24) that hold `level`,
// with where in their bytes.
std::vector<std::pair<pe::ResourceNode*, size_t>> ManifestsAsking(pe::ResourceNode& root,
                                                                  const char* level)
{
    std::vector<std::pair<pe::ResourceNode*, size_t>> found;
    pe::ResourceNode* type = root.FindChild(pe::ResourceKey::Id(24));  // RT_MANIFEST
    for (size_t n = 0; type && n < type->children.size(); ++n) {
        for (pe::ResourceNode& leaf : type->children[n].children) {
            const std::string text(leaf.data.begin(), leaf.data.end());
            const size_t at = text.find(level);
            if (!leaf.isDirectory && at != std::string::npos)
                found.push_back({&leaf, at});
        }
    }
    return found;
}

// Makes the stub's manifests ask for the rights its package needs: the
// invoker's for a package for the current user only, else an
// administrator's. A setup made into a setup again may ask for either
// already; it is changed back and forth in place. False, with `error`,
// when a package for the current user finds no manifest to change.
bool AskForRightsOf(pe::ResourceNode& root, bool invoker, std::string& error)
{
    const char* from = invoker ? kAskAdministrator : kAskInvoker;
    const char* to = invoker ? kAskInvoker : kAskAdministrator;
    const auto manifests = ManifestsAsking(root, from);
    for (const auto& [leaf, at] : manifests)
        std::copy(to, to + kLevelLength, leaf->data.begin() + long(at));
    if (!invoker || !manifests.empty() || !ManifestsAsking(root, kAskInvoker).empty())
        return true;
    error = "has no manifest that asks for administrator rights, so none to change for an "
            "install for the current user";
    return false;
}

}  // namespace

bool EmbedPackage(const std::vector<uint8_t>& stubFile, ByteSpan package, BytePieces& setup,
                  std::string& error, bool afterImage, bool asInvoker)
{
    pe::Image image;
    pe::ResourceNode root;
    if (!pe::ParseImage(stubFile, image, error) ||
        !pe::ReadResourceTree(stubFile, image, root, error) ||
        !AskForRightsOf(root, asInvoker, error))
        return false;
    // One package per program: a copy left under another language could be
    // the one the loader picks for some users.
    pe::ResourceNode& name =
        root.ChildDirectory(kPackageType).ChildDirectory(pe::ResourceKey::Id(kPackageId));
    const std::vector<uint8_t> stub = WithoutPackageAfterImage(stubFile, name);
    name.children.clear();
    if (!afterImage) {
        pe::SetBorrowedResource(root, kPackageType, pe::ResourceKey::Id(kPackageId),
                                kPackageLanguage, package);
        return pe::WriteWithResources(stub, image, root, setup, error);
    }
    if (package.size > UINT32_MAX) {
        error = "cannot carry a package of 4 GiB or more";
        return false;
    }
    // The locator's size is fixed: a first layout tells where the image ends.
    PackageLocator locator{uint32_t(package.size), 0};
    std::vector<uint8_t> locatorBytes(PACKAGE_LOCATOR_SIZE);
    for (int pass = 0; pass < 2; ++pass) {
        WritePackageLocator(locator, locatorBytes.data());
        pe::SetResource(root, kPackageType, pe::ResourceKey::Id(kPackageId), kPackageLanguage,
                        locatorBytes);
        setup = BytePieces();
        if (!pe::WriteWithResources(stub, image, root, setup, error))
            return false;
        locator.offset = setup.Size();
    }
    setup.Borrow(package);
    // The program's checksum covers the whole file, the package too.
    uint8_t* checksum = setup.OwnedAt(image.checksumOffset, 4);
    if (checksum)
        pe::Write32(checksum, pe::ComputeChecksum(setup.Spans(), image.checksumOffset));
    return true;
}

bool EmbedPackage(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& package,
                  std::vector<uint8_t>& setup, std::string& error, bool afterImage, bool asInvoker)
{
    BytePieces pieces;
    if (!EmbedPackage(stub, ByteSpan{package.data(), package.size()}, pieces, error, afterImage,
                      asInvoker))
        return false;
    setup = pieces.Join();
    return true;
}

bool AskForInvokersRightsInPlace(std::vector<uint8_t>& program, std::string& error)
{
    pe::Image image;
    pe::ResourceNode root;
    if (!pe::ParseImage(program, image, error) ||
        !pe::ReadResourceTree(program, image, root, error))
        return false;
    const auto manifests = ManifestsAsking(root, kAskAdministrator);
    if (manifests.empty())
        return true;
    if (image.Directory(4).size) {  // the certificate table
        error = "is signed: asking for no elevation would break its signature; a setup for the "
                "current user only needs an unsigned uninstaller (sign the setup instead)";
        return false;
    }
    for (const auto& [leaf, at] : manifests) {
        // The leaf's bytes stand once in the file: where they are is where to write.
        const auto found = std::search(program.begin(), program.end(), leaf->data.begin(),
                                       leaf->data.end());
        if (found == program.end() ||
            std::search(found + 1, program.end(), leaf->data.begin(), leaf->data.end()) !=
                program.end()) {
            error = "has a manifest that cannot be told apart in its file";
            return false;
        }
        std::copy(kAskInvoker, kAskInvoker + kLevelLength, found + long(at));
    }
    pe::Write32(program.data() + image.checksumOffset,
                pe::ComputeChecksum(program, image.checksumOffset));
    return true;
}

bool CheckInstallerStub(const std::vector<uint8_t>& stub, std::string& error)
{
    if (!LooksLikePE(stub)) {
        error = "is not a Windows program, so not a tEvo installer stub";
        return false;
    }
    pe::Image image;
    pe::ResourceNode root;
    if (!pe::ParseImage(stub, image, error) || !pe::ReadResourceTree(stub, image, root, error))
        return false;
    struct Needed {
        uint32_t type;
        uint32_t id;
        const char* what;
    };
    // The resource types of icon groups (14) and dialog templates (5).
    static const Needed kNeeded[] = {{14, IDI_SETUP, "icon"},
                                     {5, IDD_LICENSE, "licence dialog"},
                                     {5, IDD_INSTALL_DIR, "install directory dialog"},
                                     {5, IDD_COMPLETE, "completion dialog"}};
    std::string missing;
    for (const Needed& n : kNeeded) {
        const pe::ResourceNode* type = root.FindChild(pe::ResourceKey::Id(n.type));
        const pe::ResourceNode* entry = type ? type->FindChild(pe::ResourceKey::Id(n.id)) : nullptr;
        if (!entry || !entry->isDirectory || entry->children.empty())
            missing +=
                std::string(missing.empty() ? "" : ", ") + n.what + " " + std::to_string(n.id);
    }
    if (!missing.empty()) {
        error = "is not a tEvo installer stub: it lacks the installer's " + missing;
        return false;
    }
    return true;
}
