/*
 * Decides whether a package may be installed by passing its nodes one at a time to a judge, which
 * gathers a checksum and a few flags, and asking it for a verdict at the end. The nodes come
 * either from LoadPackageTree through a callback, while the tree is being built, or from a walk
 * over a finished tree; both ways end in the same Take and Verdict. Parents must come before their
 * children and the checksum node before its siblings, since what it says decides how later nodes
 * are treated. The verdict means something only after the last node.
 */
#include "package/package_acceptance.h"

#include <string.h>

#include "package/little_endian.h"
#include "package/package_reader.h"
#include "package/safe_path.h"
#include "shared/utf8_text.h"

void PackageJudge::Take(const PackageNode& node)
{
    const PackageNode* parent = node.parent;
    const bool rootChild = parent && !parent->parent;
    if (rootChild && node.key == NODE_CHECKSUM && parent->ChildAt(0) == &node) {
        // The checksum node: the root's first child (package_checksum.h).
        ChecksumMark mark;
        if (!ReadChecksumMark(node, mark)) {
            checksum = CHECKSUM_MALFORMED;
            return;
        }
        // CHECKSUM_MATCHES is provisional here: it means there is a value to compare, and Verdict
        // does the comparing. A node that names a code page but CHECKSUM_NONE counts as no
        // checksum, so its second word is never compared.
        checksum = mark.algorithm == CHECKSUM_NONE ? CHECKSUM_ABSENT : CHECKSUM_MATCHES;
        stored = LittleEndian32(node.Data() + 4);
        storedBytes = mark.algorithm == CHECKSUM_CRC32C_STORED;
        checksumAt = node.storedAt;
        textCodePage = mark.codePage;
        return;
    }
    if (!storedBytes)
        crc = UpdateNodeChecksum(crc, node.key, node.Data(), node.Size(), node.childCount);
    // Only a file's contents may wait for the install step: the start-up
    // steps read every other node.
    if (node.deferred && !(rootChild && node.key == NODE_FILE))
        misplacedStream = true;
    if (rootChild && node.key == NODE_SCRIPT)
        hasScript = true;
    // What goes to Windows as UTF-8 must be UTF-8: the setup's conversions
    // would otherwise make a different name, or none.
    if (textCodePage == CODE_PAGE_UTF8 && rootChild &&
        (node.key == NODE_SCRIPT || node.key == NODE_LICENSE) && node.Data() &&
        !IsValidUtf8(node.Data(), node.Size()))
        textNotUtf8 = true;
    // A file node's path is its first NODE_FILE child (file_entry.h).
    if (node.key == NODE_FILE && parent && parent->key == NODE_FILE && parent->parent &&
        !parent->parent->parent && parent != lastFile) {
        // Set before the data is looked at, so a first NODE_FILE child without data still uses up
        // the file's turn and a second one, its contents, is not taken for a path. One pointer is
        // enough because a file's children come before the next file.
        lastFile = parent;
        if (!node.Data())
            return;  // no path: the install step skips the file
        const char* path = (const char*)node.Data();
        const void* zero = memchr(path, 0, node.Size());
        uint32_t length = zero ? (uint32_t)((const char*)zero - path) : node.Size();
        if (!IsSafeRelativePath(path, length))
            unsafePath = true;
        if (textCodePage == CODE_PAGE_UTF8 && !IsValidUtf8((const uint8_t*)path, length))
            textNotUtf8 = true;
    }
}

PackageVerdict PackageJudge::Verdict() const
{
    if (checksum == CHECKSUM_MALFORMED)
        return PACKAGE_CHECKSUM_MALFORMED;
    // With a checksum of the stored bytes and no reader there is nothing to compute from; ~stored
    // differs from stored in every bit, so the package becomes a mismatch instead of passing
    // unchecked.
    const uint32_t computed = !storedBytes ? crc ^ CRC32C_START
                              : reader     ? StoredPackageChecksum(*reader, checksumAt)
                                           : ~stored;
    if (checksum == CHECKSUM_MATCHES && computed != stored)
        return PACKAGE_CHECKSUM_MISMATCH;
    if (misplacedStream)
        return PACKAGE_STREAM_MISPLACED;
    if (!hasScript)
        return PACKAGE_NO_SCRIPT;
    if (textNotUtf8)
        return PACKAGE_TEXT_NOT_UTF8;
    return unsafePath ? PACKAGE_UNSAFE_PATH : PACKAGE_ACCEPTED;
}

static void JudgeSubtree(PackageJudge& judge, const PackageNode& node)
{
    judge.Take(node);
    for (uint32_t i = 0; i < node.childCount; ++i) {
        if (const PackageNode* child = node.ChildAt(i))
            JudgeSubtree(judge, *child);
    }
}

PackageVerdict JudgePackageTree(const PackageNode& root, const uint8_t* package,
                                uint32_t packageSize)
{
    PackageJudge judge;
    PackageReader reader;
    if (package && reader.OpenMemory(package, packageSize))
        judge.reader = &reader;
    JudgeSubtree(judge, root);
    return judge.Verdict();
}

namespace {

struct JudgedLoad {
    PackageJudge judge;
    NodeLoaded loaded;
    void* context;

    static void TEVO_CALLBACK Take(void* self, PackageNode& node, const NodeOrigin& origin)
    {
        JudgedLoad& load = *(JudgedLoad*)self;
        // The judge goes first because the caller's function may free the node's data, which Take
        // reads.
        load.judge.Take(node);
        if (load.loaded)
            load.loaded(load.context, node, origin);
    }
};

}  // namespace

static PackageVerdict LoadAndJudge(PackageReader& reader, PackageNode& root, LoadReport* report,
                                   NodeLoaded loaded, void* context)
{
    JudgedLoad load{PackageJudge(), loaded, context};
    load.judge.reader = &reader;
    bool complete = LoadPackageTree(root, reader, report, JudgedLoad::Take, &load);
    // An incomplete load is not judged: a script node not yet reached would look like a missing
    // one. Verdict may itself read the package through the reader, so sourceFailed is asked only
    // afterwards.
    PackageVerdict verdict = complete ? load.judge.Verdict() : PACKAGE_NOT_LOADED;
    // A read from the source that failed gave zeros: nothing loaded from
    // them can be trusted, whatever the load made of them.
    return reader.sourceFailed ? PACKAGE_NOT_LOADED : verdict;
}

PackageVerdict LoadAndJudgeOpenPackage(PackageReader& reader, PackageNode& root, LoadReport* report)
{
    return LoadAndJudge(reader, root, report, nullptr, nullptr);
}

PackageVerdict LoadAndJudgePackage(PackageReader& reader, PackageNode& root, const void* bytes,
                                   uint32_t length, LoadReport* report, NodeLoaded loaded,
                                   void* context)
{
    if (!bytes || !reader.OpenMemory(bytes, length)) {
        if (report)
            report->failure = LOAD_NOT_A_PACKAGE;
        return PACKAGE_NOT_LOADED;
    }
    return LoadAndJudge(reader, root, report, loaded, context);
}
