/*
 * Loads a package with the same tree loader that extraction uses and records one entry per node,
 * then prints those entries as indented text. ListPackage passes the loader a callback that
 * appends to the caller's listing while the tree is still being read, so a load that fails part
 * way still leaves the nodes seen so far. The checksum and the verdict are worked out after a full
 * load only. Printing works from the recorded listing alone, so the package bytes and the tree may
 * be gone by then.
 */
#include "builder/read/listing.h"

#include <stdarg.h>
#include <stdlib.h>
#include <new>
#include <string.h>

#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/file_entry.h"
#include "package/tree_load.h"

namespace {

// Gives null when there is no name to show, and the caller then prints the bare number. The path
// test comes first: a path node sits at depth 2, so the depth test would leave it unnamed. Below
// the root's children a key gets no name, even when its number equals a known one.
const char* NameOfKey(const ListedNode& node)
{
    if (node.isPath)
        return "path";
    if (node.depth != 1)
        return nullptr;
    switch (node.key) {
    case NODE_SCRIPT:
        return "NODE_SCRIPT";
    case NODE_UNINSTALLER:
        return "NODE_UNINSTALLER";
    case NODE_LICENSE:
        return "NODE_LICENSE";
    case NODE_FEATURES:
        return "NODE_FEATURES";
    case NODE_FILE:
        return "NODE_FILE";
    }
    return nullptr;
}

// Context of the load callback. The callback returns nothing and so cannot report that memory ran
// out; the flag keeps the failure until ListPackage looks at it after the load.
struct Lister {
    PackageListing& listing;
    bool outOfMemory = false;

    // A node's line, with the fields of its head; null when out of memory.
    ListedNode* Append(const NodeOrigin& origin, uint32_t key, uint32_t flags, uint32_t childCount)
    {
        // Capacity goes 64, 128, 256 and so on. When realloc fails the old array stays valid and
        // in the listing, so Clear still frees it. Growing may move the array, so an entry's
        // pointer holds only until the next Append.
        if (listing.count == listing.capacity) {
            uint32_t grown = listing.capacity ? listing.capacity * 2 : 64;
            void* moved = realloc(listing.nodes, grown * sizeof(ListedNode));
            if (!moved) {
                outOfMemory = true;
                return nullptr;
            }
            listing.nodes = (ListedNode*)moved;
            listing.capacity = grown;
        }
        ListedNode* node = &listing.nodes[listing.count++];
        // Zeroing gives a null path, which Clear can free, and an expanded size of 0 for a node
        // whose data never loaded.
        memset(node, 0, sizeof *node);
        // Levels count from 1 at the root and depths from 0, so a file node at level 2 has depth 1
        // and its path depth 2.
        node->depth = origin.level - 1;
        node->offset = origin.offset;
        node->key = key;
        node->flags = flags;
        node->storedSize = origin.storedSize;
        node->blockFormat = origin.blockFormat;
        node->childCount = childCount;
        return node;
    }

    // The path of a file node: its first NODE_FILE child's data, up to the
    // first zero byte or, without one, the data's end (as the installer reads it).
    void RecordPath(ListedNode& file, const PackageNode& pathNode)
    {
        const char* text = nullptr;
        uint32_t length = 0;
        FileNodePath(*pathNode.parent, &text, &length);
        // The length leaves out the zero byte. "a.txt" stored in 6 bytes gives 5, which differs
        // from 6, so it is terminated; stored in 5 bytes, both are 5 and it is not.
        file.pathUnterminated = length == pathNode.Size();
        file.path = (char*)malloc(length + 1);
        if (!file.path)
            return;
        memcpy(file.path, text, length);
        file.path[length] = 0;
    }

    static void TEVO_CALLBACK NodeLoaded(void* context, PackageNode& node, const NodeOrigin& origin)
    {
        Lister& self = *(Lister*)context;
        ListedNode* listed = self.Append(origin, node.key, node.flags, node.childCount);
        if (!listed)
            return;
        listed->expandedSize = node.Size();
        // A file's path child: level 3, below a file node at level 2, the first of its key.
        const PackageNode* file = node.parent;
        // The level test must stay first: the root has no parent to look into. A file's data child
        // can carry NODE_FILE as well, so the address comparison picks out the first one.
        if (origin.level == 3 && node.key == NODE_FILE && file->key == NODE_FILE &&
            file->FirstChild(NODE_FILE) == &node) {
            listed->isPath = true;
            // The file node is the last level-2 node listed before this one.
            for (uint32_t i = self.listing.count - 1; i-- > 0;) {
                if (self.listing.nodes[i].depth == 1) {
                    self.RecordPath(self.listing.nodes[i], node);
                    break;
                }
            }
        }
    }
};

// printf into the listing's output; a piece longer than the buffer is cut,
// which no line's fixed part comes near.
__attribute__((format(printf, 2, 3))) void Put(const ListingOutput& out, const char* format, ...)
{
    char piece[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would need, which can exceed the buffer; at most
    // 255 bytes are passed on, leaving out the closing zero.
    if (n > 0)
        out.write(out.context, piece, size_t(n) < sizeof piece ? size_t(n) : sizeof piece - 1);
}

// Bytes of a path shown as they are, except those a terminal would act on.
void PutEscaped(const ListingOutput& out, const char* text)
{
    // Read as unsigned, bytes from 0x80 up pass through instead of counting as below 32. A quote
    // is escaped because the path is printed between quotes: it becomes \x22, and a tab \x09.
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        if (*p < 32 || *p == 127 || *p == '"')
            Put(out, "\\x%02X", *p);
        else
            out.write(out.context, (const char*)p, 1);
    }
}

void WriteToFile(void* file, const char* text, size_t length)
{
    fwrite(text, 1, length, static_cast<FILE*>(file));
}

}  // namespace

void PackageListing::Clear()
{
    for (uint32_t i = 0; i < count; ++i)
        free(nodes[i].path);
    free(nodes);
    nodes = nullptr;
    count = capacity = packageSize = streamEnd = 0;
    complete = false;
    failure = LOAD_COMPLETE;
    checksum = CHECKSUM_ABSENT;
    verdict = PACKAGE_NOT_LOADED;
    checksumStored = checksumComputed = 0;
    streamed = false;
    error[0] = 0;
}

// Returns whether the tree loaded and was listed whole. A checksum mismatch does not make it
// false; that shows in the checksum and verdict fields.
bool ListPackage(const uint8_t* bytes, uint32_t size, PackageListing& listing)
{
    listing.Clear();
    listing.packageSize = size;
    // The key table is 24 KB; keep it off the (small, on Windows) stack.
    PackageReader* reader = (PackageReader*)malloc(sizeof(PackageReader));
    PackageNode* root = (PackageNode*)malloc(sizeof(PackageNode));
    // No constructor has run yet, so plain free is enough here, and it accepts the null one.
    if (!reader || !root) {
        free(reader);
        free(root);
        snprintf(listing.error, sizeof listing.error, "out of memory");
        return false;
    }
    new (reader) PackageReader();
    new (root) PackageNode();
    reader->OpenMemory(bytes, size);
    Lister lister{listing};
    LoadReport report;
    listing.complete = LoadPackageTree(*root, *reader, &report, Lister::NodeLoaded, &lister);
    listing.streamEnd = reader->offset;
    listing.failure = report.failure;
    if (!listing.complete) {
        DescribeLoadFailure(report, listing.error, sizeof listing.error);
        // The failing node is shown too, as far as its head was read.
        if (report.headRead) {
            const NodeOrigin failed = {report.offset, report.level, report.storedSize,
                                       report.blockFormat};
            lister.Append(failed, report.key, report.flags, report.childCount);
        }
    } else {
        listing.checksum = CheckPackageChecksum(*root, &listing.checksumStored,
                                                &listing.checksumComputed, bytes, size);
        listing.streamed = IsStreamedPackage(*root);
        listing.textCodePage = PackageTextCodePage(*root);
        listing.verdict = JudgePackageTree(*root, bytes, size);
    }
    // If the load itself failed, its own error text is kept.
    if (listing.complete && lister.outOfMemory) {
        listing.complete = false;
        snprintf(listing.error, sizeof listing.error, "out of memory for the listing");
    }
    root->~PackageNode();
    free(root);
    reader->~PackageReader();
    free(reader);
    return listing.complete;
}

void WritePackageListing(const PackageListing& listing, const ListingOutput& out)
{
    for (uint32_t i = 0; i < listing.count; ++i) {
        const ListedNode& n = listing.nodes[i];
        // Pads an empty string to twice the depth: no spaces for the root, four for a path node.
        Put(out, "%*skey %u", int(2 * n.depth), "", n.key);
        if (const char* name = NameOfKey(n))
            Put(out, " %s", name);
        // A block of 32 bytes or less is never coded: such a node reads as plain data.
        Put(out, "  stored %u  expanded %u  %s", n.storedSize, n.expandedSize,
            !(n.flags & NODE_FLAG_COMPRESSED) ? "plain"
            : n.blockFormat == 2              ? "compressed format 2"
            : n.blockFormat == 1              ? "compressed format 1"
                                              : "compressed");
        if (n.depth == 1 && n.key == NODE_FILE) {
            if (n.path) {
                Put(out, "  \"");
                PutEscaped(out, n.path);
                Put(out, "\"");
                if (n.pathUnterminated)
                    Put(out, "  (path without zero byte)");
            } else {
                Put(out, "  (no path)");
            }
        }
        Put(out, "\n");
    }
    if (listing.complete) {
        // What the installer holds in memory once loaded, next to the package.
        unsigned long long expanded = 0;
        // Summed in 64 bits, since many 32-bit sizes together can pass 4 GB.
        for (uint32_t i = 0; i < listing.count; ++i)
            expanded += listing.nodes[i].expandedSize;
        Put(out, "%u nodes, package %u bytes, expanded %llu bytes", listing.count,
            listing.packageSize, expanded);
        // With 1000 bytes and a tree ending at 990, this reports 10.
        if (listing.streamEnd < listing.packageSize)
            Put(out, ", %u bytes after the tree ignored", listing.packageSize - listing.streamEnd);
        Put(out, "\n");
        switch (listing.checksum) {
        case CHECKSUM_ABSENT:
            Put(out, "no checksum\n");
            break;
        case CHECKSUM_MATCHES:
            Put(out, "checksum: CRC-32C%s %08x ok\n", listing.streamed ? " of the stored bytes" : "",
                listing.checksumStored);
            break;
        case CHECKSUM_MISMATCH:
            Put(out, "checksum: CRC-32C%s %08x MISMATCH (the %s give %08x)\n",
                listing.streamed ? " of the stored bytes" : "", listing.checksumStored,
                listing.streamed ? "stored bytes" : "contents", listing.checksumComputed);
            break;
        case CHECKSUM_MALFORMED:
            Put(out, "checksum: MALFORMED checksum node\n");
            break;
        }
        if (listing.textCodePage == CODE_PAGE_UTF8)
            Put(out, "texts: UTF-8 (a Unicode setup)\n");
        else if (listing.textCodePage)
            Put(out, "texts: code page %u\n", listing.textCodePage);
    }
}

void PrintPackageListing(const PackageListing& listing, FILE* out)
{
    WritePackageListing(listing, {WriteToFile, out});
}
