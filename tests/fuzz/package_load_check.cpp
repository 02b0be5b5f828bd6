#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz_targets.h"
#include "package/package_acceptance.h"
#include "package/package_checksum.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/tree_load.h"

namespace {

// Every node reachable from a finished load keeps the documented shape:
// loaded entries first, then only empty entries; parent links point up;
// a node without data offers no bytes.
bool CheckNode(const PackageNode& node, const PackageNode* parent, uint32_t depth, size_t* nodes)
{
    if (++*nodes > 100000000)
        return false;
    // A node one level too deep may sit in its parent's entry, but only empty.
    if (depth > NODE_MAX_DEPTH + 1)
        return false;
    if (depth > NODE_MAX_DEPTH && (node.Data() || node.children))
        return false;
    if (node.parent != parent)
        return false;
    if (!node.Data() && node.Size() != 0)
        return false;
    if (!node.children && node.childCount != 0)
        return false;
    bool reachedEmpty = false;
    for (uint32_t i = 0; i < node.childCount; ++i) {
        const PackageNode* child = node.ChildAt(i);
        if (!child) {
            reachedEmpty = true;
            continue;
        }
        if (reachedEmpty)
            return false;
        if (!CheckNode(*child, &node, depth + 1, nodes))
            return false;
        // FindChild agrees with a plain scan up to the first empty entry.
        int32_t found = node.FindChild(child->key, 0);
        if (found < 0 || (uint32_t)found > i || node.ChildAt(found)->key != child->key)
            return false;
    }
    if (node.ChildAt(node.childCount) || node.ChildAt((uint32_t)-1))
        return false;
    return true;
}

// A fully successful load has no empty entries and a data block everywhere.
bool Complete(const PackageNode& node)
{
    if (!node.Data() || !node.children)
        return false;
    for (uint32_t i = 0; i < node.childCount; ++i) {
        const PackageNode* child = node.ChildAt(i);
        if (!child || !Complete(*child))
            return false;
    }
    return true;
}

// The package as a setup reads the one after its image: in pieces, from a
// source that says when a read would leave it.
struct PieceSource {
    const uint8_t* package;
    size_t size;
    bool outside = false;

    static bool Read(void* self, uint32_t at, void* to, uint32_t n)
    {
        PieceSource& source = *(PieceSource*)self;
        if (at > source.size || n > source.size - at) {
            source.outside = true;
            return false;
        }
        memcpy(to, source.package + at, n);
        return true;
    }
};

// Read from a source, the same bytes get the same verdict as from memory,
// and no read leaves the package.
bool SourceAgreesWithMemory(const uint8_t* package, size_t size)
{
    PackageReader inMemory;
    PackageNode memoryRoot;
    const PackageVerdict expected =
        LoadAndJudgePackage(inMemory, memoryRoot, package, (uint32_t)size);
    PieceSource source{package, size};
    PackageReader fromSource;
    PackageNode sourceRoot;
    if (!fromSource.OpenSource(PieceSource::Read, &source, (uint32_t)size))
        return false;
    return LoadAndJudgeOpenPackage(fromSource, sourceRoot) == expected && !source.outside;
}

bool LoadAndCheck(const uint8_t* package, size_t size)
{
    PackageReader reader;
    bool opened = reader.OpenMemory(package, (uint32_t)size);
    bool looksValid = size >= PACKAGE_HEADER_SIZE && memcmp(package, "tEvo", 4) == 0;
    if (opened != looksValid)
        return false;
    PackageNode root;
    bool loaded = LoadPackageTree(root, reader, nullptr);
    if (opened && reader.offset > reader.size)
        return false;
    size_t nodes = 0;
    if (!CheckNode(root, nullptr, 1, &nodes))
        return false;
    if (loaded && !Complete(root))
        return false;
    // The installer's checksum check runs over every loaded tree; a well-formed
    // node gives both checksums, and a match means they are equal.
    if (loaded) {
        uint32_t stored = 1, computed = 0;
        ChecksumState state = CheckPackageChecksum(root, &stored, &computed);
        if (state == CHECKSUM_MATCHES && stored != computed)
            return false;
        if (state == CHECKSUM_MISMATCH && stored == computed)
            return false;
    }
    if (!opened && (loaded || root.Data() || root.childCount))
        return false;
    return !opened || SourceAgreesWithMemory(package, size);
}

}  // namespace

std::vector<uint8_t> FuzzBytesAsPackage(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> package;
    if (size >= 4 && memcmp(data, "tEvo", 4) == 0) {
        package.assign(data, data + size);
        return package;
    }
    // A plain node stream: give it a header and scramble it, so that the
    // fuzzer's mutations reach the tree load and not just the magic.
    const uint32_t seed = 0x5EED5EEDu;
    package.resize(PACKAGE_HEADER_SIZE + size);
    memcpy(package.data(), "tEvo", 4);
    memcpy(package.data() + 4, &seed, 4);
    if (size)
        memcpy(package.data() + PACKAGE_HEADER_SIZE, data, size);
    static KeystreamTable table;  // built once: the seed never changes
    static bool built = false;
    if (!built) {
        table.Build(seed);
        built = true;
    }
    table.Apply(package.data() + PACKAGE_HEADER_SIZE, (uint32_t)size, PACKAGE_HEADER_SIZE);
    return package;
}

bool CheckPackageLoad(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFF0u)
        return true;
    // The package bytes go into an exact-size block so that ASan sees any
    // read past them.
    std::vector<uint8_t> package = FuzzBytesAsPackage(data, size);
    uint8_t* exact = (uint8_t*)malloc(package.size() ? package.size() : 1);
    if (!package.empty())
        memcpy(exact, package.data(), package.size());
    bool ok = LoadAndCheck(exact, package.size());
    free(exact);
    return ok;
}
