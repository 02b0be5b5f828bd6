/*
 * Decides whether an installer stub and a package can be joined into a setup, and puts the reason
 * for a refusal into `error`. CheckInstallerTakesPackage runs the installer's own load over the
 * package and, through the ReleaseLoaded callback, gathers a bit mask of what the package demands
 * and the bytes of its uninstaller. CheckStubReadsFormats holds that mask against what the stub
 * reports, and CheckUninstallerArch holds the uninstaller against the stub's architecture, so both
 * depend on results of the package check. The remaining functions look at the paths and the stub
 * alone.
 */
#include "builder/embed_checks.h"

#include <stdlib.h>

#include <memory>

#include "builder/sys/file_io.h"
#include "builder/sys/input_guard.h"
#include "builder/pe/setup_resource.h"
#include "package/package_acceptance.h"
#include "package/package_checksum.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/little_endian.h"
#include "package/setup_features.h"

bool CheckEmbedPlan(const std::string& stubPath, const std::string& packagePath,
                    const std::string& output, std::string& error)
{
    // The checks stop at the first failure, so `error` tells of that one, and the output is
    // compared with the inputs only once both have passed.
    return CheckRegularInput(stubPath, error) && CheckRegularInput(packagePath, error) &&
           CheckOutputApart(output, {stubPath, packagePath}, {}, error);
}

// `arch` goes both ways: with `archGiven` it holds the architecture asked for and must match the
// stub's; without, its incoming value is not read. On success it holds the stub's architecture, on
// failure it is left as it was.
bool CheckStubArch(const std::string& stubPath, bool archGiven, ProgramArch& arch,
                   std::string& error)
{
    std::vector<uint8_t> stub;
    if (!CheckRegularInput(stubPath, error) || !ReadWholeFile(stubPath, stub, error))
        return false;
    ProgramArch stubArch;
    std::string why;
    if (!WindowsProgramArch(stub, stubArch, why)) {
        error = stubPath + ": " + why + ", not an installer stub";
        return false;
    }
    if (archGiven && stubArch != arch) {
        error = stubPath + ": the installer stub is " + ProgramArchName(stubArch) +
                " but --arch is " + ProgramArchName(arch) + "; give the stub of that architecture";
        return false;
    }
    arch = stubArch;
    return true;
}

bool CheckStub(const std::string& stubPath, const std::vector<uint8_t>& stub, std::string& error)
{
    if (CheckInstallerStub(stub, error))
        return true;
    // `error` already holds the reason from CheckInstallerStub; the path goes in front of it.
    error = stubPath + ": " + error;
    return false;
}

bool CheckStubReadsFormats(const std::string& stubPath, const std::vector<uint8_t>& stub,
                           uint32_t formats, std::string& error)
{
    // What the package needs and the stub lacks: needs of 6 (formats 1 and 2) against a stub
    // reporting 2 leave 4, the bit of format 2. Just one lack is reported, the first in the order
    // below.
    uint32_t missing = formats & ~StubBlockFormats(stub);
    if (missing & STUB_READS_CODE_PAGES) {
        error = stubPath + ": this installer stub cannot read a package that records its texts' "
                           "code page (a Unicode setup, or --codepage); pack with --classic, or "
                           "use a newer stub";
        return false;
    }
    if (missing & STUB_READS_USER_SCOPE) {
        error = stubPath + ": this installer stub cannot install for the current user only, "
                           "as the package's scope=user asks; use a newer stub";
        return false;
    }
    // Tested before the block formats: a streamed package can lack both, and the loop's advice of
    // --format 1 would not help there, since pack refuses it together with --stream.
    if (missing & STUB_READS_STREAMED) {
        error = stubPath + ": this installer stub cannot read the streamed form, which the "
                           "package is in; pack without --stream, or use a newer stub";
        return false;
    }
    // Bit f stands for block format f, so a `missing` of 4 stops at f = 2. The lowest missing
    // format is the one named.
    for (uint32_t f = 2; f < 10; ++f) {
        if (missing & (1u << f)) {
            error = stubPath + ": this installer stub cannot read block format " +
                    std::to_string(f) +
                    ", which the package uses; pack with --format 1, or use a newer stub";
            return false;
        }
    }
    return true;
}

namespace {
// What the check keeps of the nodes it loads.
struct LoadKept {
    // Bit n is set once a node of block format n was loaded; the STUB_READS_ flags share the same
    // word.
    uint32_t formats = 0;
    // Null when the caller does not want the uninstaller.
    std::vector<uint8_t>* uninstaller;
};

// Keeps what the embed checks need of each node and frees the rest.
void TEVO_CALLBACK ReleaseLoaded(void* context, PackageNode& node, const NodeOrigin& origin)
{
    LoadKept& kept = *(LoadKept*)context;
    kept.formats |= 1u << origin.blockFormat;
    // Its first child says whether the package is in the streamed form.
    ChecksumMark mark;
    // The mark is read while the node still has its data, and its fields count only if
    // ReadChecksumMark succeeds.
    if (origin.level == 2 && node.parent->ChildAt(0) == &node && node.key == NODE_CHECKSUM &&
        ReadChecksumMark(node, mark)) {
        if (mark.algorithm == CHECKSUM_CRC32C_STORED)
            kept.formats |= STUB_READS_STREAMED;
        if (mark.codePage)
            kept.formats |= STUB_READS_CODE_PAGES;
    }
    // The installer reads the first feature node of the root.
    if (origin.level == 2 && node.key == NODE_FEATURES && node.parent &&
        node.parent->FirstChild(NODE_FEATURES) == &node && node.size >= FEATURES_NODE_SIZE &&
        (LittleEndian32(node.data) & FEATURE_USER_SCOPE))
        kept.formats |= STUB_READS_USER_SCOPE;
    // The installer copies the first uninstaller node of the root.
    if (kept.uninstaller && origin.level == 2 && node.key == NODE_UNINSTALLER &&
        node.parent && node.parent->FirstChild(NODE_UNINSTALLER) == &node)
        kept.uninstaller->assign(node.data, node.data + node.size);
    // A second-format node's data stays: the ones after it copy from it.
    if (origin.blockFormat == 2)
        return;
    // Whatever a check needs of the data must be taken above this point. The node itself stays in
    // the tree, where the sibling lookups above still find it; pointer and size are cleared
    // together so that neither describes the freed buffer.
    free(node.data);
    node.data = nullptr;
    node.size = 0;
}

}  // namespace

// `formats` and `uninstaller` may each be null. They are meaningful only when the result is true:
// the early refusals leave them untouched, and a failed load leaves what was gathered up to then.
bool CheckInstallerTakesPackage(const std::string& packagePath, const std::vector<uint8_t>& package,
                                std::string& error, uint32_t* formats,
                                std::vector<uint8_t>* uninstaller)
{
    if (package.empty()) {
        error = packagePath + ": is empty, not a package";
        return false;
    }
    if (LooksLikePE(package)) {
        error = packagePath + ": is a Windows program, not a package (arguments swapped?)";
        return false;
    }
    // Must come before the size is cast to uint32_t for the load: 4 GiB and 10 bytes would become
    // 10.
    if (package.size() > kMaxPackageBytes) {
        error = packagePath + ": larger than 4 GiB, which a package cannot hold";
        return false;
    }
    // The installer's own load and rule, node by node; each node's data goes
    // as soon as the rule has seen it, so the check holds one expanded node,
    // not them all.
    auto reader = std::make_unique<PackageReader>();  // its key table is 24 KB
    PackageNode root;
    LoadReport report;
    // A package without an uninstaller must leave this empty, which CheckUninstallerArch takes as
    // nothing to compare.
    if (uninstaller)
        uninstaller->clear();
    LoadKept kept{0, uninstaller};
    const PackageVerdict verdict =
        LoadAndJudgePackage(*reader, root, package.data(), uint32_t(package.size()), &report,
                            ReleaseLoaded, &kept);
    const uint32_t used = kept.formats;
    // Bit 0 comes from nodes whose block format is 0 and asks nothing of the stub: nodes of
    // formats 0, 1 and 2 gather 7, and the caller gets 6.
    if (formats)
        *formats = used & ~1u;
    // Kept apart from the other refusals because the load report explains this case, while the
    // verdict's own text explains the rest.
    if (verdict == PACKAGE_NOT_LOADED) {
        char why[200];
        DescribeLoadFailure(report, why, sizeof why);
        error = packagePath + ": package does not load: " + why +
                "; the setup would only say it is damaged";
        return false;
    }
    if (verdict != PACKAGE_ACCEPTED) {
        error = packagePath + ": " + PackageVerdictText(verdict) +
                ": the installer refuses the package as damaged";
        return false;
    }
    return true;
}

bool CheckUninstallerArch(const std::string& packagePath, const std::vector<uint8_t>& uninstaller,
                          const std::string& stubPath, const std::vector<uint8_t>& stub,
                          std::string& error)
{
    ProgramArch uninstallerArch, stubArch;
    std::string why;
    // Refuses only a proven mismatch: no uninstaller, or a program whose architecture cannot be
    // told, passes, and `why` is dropped. The order matters, as the two architectures are compared
    // only after both calls have filled them.
    if (uninstaller.empty() || !WindowsProgramArch(uninstaller, uninstallerArch, why) ||
        !WindowsProgramArch(stub, stubArch, why) || uninstallerArch == stubArch)
        return true;
    error = packagePath + ": its uninstaller is an " + ProgramArchName(uninstallerArch) +
            " program but the stub " + stubPath + " makes an " + ProgramArchName(stubArch) +
            " setup; pack with --arch " + ProgramArchName(stubArch) +
            " (or an --uninstaller of that architecture)";
    return false;
}
