/*
 * Walks a package stream and records one entry per node in pre-order, then prints the entries as
 * an indented tree. ListPackage checks the header and starts a recursive Walker, whose calls share
 * one reader position and one growing array. A damaged package stops the walk at the first
 * problem: the nodes met so far stay in the listing, with an error text that gives the offset of
 * the failing node. Printing uses only the listing, so it also works on such a partial result.
 */
#include "builder/package_listing.h"

#include <stdlib.h>
#include <new>
#include <string.h>

#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/unpack_block.h"

namespace {

// The path test comes first because a path child carries the key NODE_FILE too, one level below
// its file node. Other keys have names only directly below the root.
const char* NameOfKey(const ListedNode& node) {
    if (node.isPath) return "path";
    if (node.depth != 1) return nullptr;
    switch (node.key) {
    case NODE_SCRIPT: return "NODE_SCRIPT";
    case NODE_UNINSTALLER: return "NODE_UNINSTALLER";
    case NODE_LICENSE: return "NODE_LICENSE";
    case NODE_FILE: return "NODE_FILE";
    }
    return nullptr;
}

struct Walker {
    PackageReader& reader;
    PackageListing& listing;

    // Returns false so that callers can fail in one statement. The text in why is a printf format
    // for at most two unsigned values; those it does not use are ignored.
    bool Fail(uint32_t offset, const char* why, uint32_t a = 0, uint32_t b = 0) {
        char reason[120];
        snprintf(reason, sizeof reason, why, a, b);
        snprintf(listing.error, sizeof listing.error, "node at offset %u: %s", offset, reason);
        return false;
    }

    // Capacity goes 64, 128, 256 and so on. Growing may move the array, so pointers to earlier
    // nodes are good only until the next Append. If realloc fails, the old array stays in place
    // for Clear to free.
    ListedNode* Append() {
        if (listing.count == listing.capacity) {
            uint32_t grown = listing.capacity ? listing.capacity * 2 : 64;
            void* moved = realloc(listing.nodes, grown * sizeof(ListedNode));
            if (!moved) return nullptr;
            listing.nodes = (ListedNode*)moved;
            listing.capacity = grown;
        }
        ListedNode* node = &listing.nodes[listing.count++];
        memset(node, 0, sizeof *node);
        return node;
    }

    void RecordPath(uint32_t fileIndex, uint32_t pathIndex, const uint8_t* data, uint32_t size) {
        ListedNode& file = listing.nodes[fileIndex];
        if (file.path || file.pathUnterminated) return;  // only the first path child counts
        listing.nodes[pathIndex].isPath = true;
        const void* zero = memchr(data, 0, size);
        if (!zero) {
            file.pathUnterminated = true;
            return;
        }
        size_t length = (const uint8_t*)zero - data;
        // The copy includes the zero byte and nothing after it.
        file.path = (char*)malloc(length + 1);
        if (file.path) memcpy(file.path, data, length + 1);
    }

    // Reads one node and its subtree. `fileIndex` is the listing index of the
    // enclosing file node when this node may hold its path, else -1.
    bool Walk(uint32_t depth, int64_t fileIndex) {
        uint32_t offset = reader.offset;
        // Tested before anything is read, which bounds the recursion whatever the package claims.
        // The root is at depth 0.
        if (depth > NODE_MAX_DEPTH) return Fail(offset, "tree deeper than %u levels", NODE_MAX_DEPTH);
        uint32_t head[4];
        if (!reader.Read(head, sizeof head))
            return Fail(offset, "node head cut off by the end of the package (%u bytes left)",
                        reader.Remaining());
        ListedNode* node = Append();
        if (!node) return Fail(offset, "out of memory");
        // From here on the node is reached by index, since the children's Append calls may move
        // the array.
        uint32_t index = listing.count - 1;
        node->depth = depth;
        node->offset = offset;
        node->storedSize = head[0];
        node->key = head[1];
        node->flags = head[3];
        // Checked before the allocation, so a damaged size cannot ask for more memory than the
        // package has bytes.
        if (head[0] > reader.Remaining())
            return Fail(offset, "data of %u bytes runs past the end of the package (%u bytes left)", head[0],
                        reader.Remaining());
        // malloc(0) may return null, which would pass for lack of memory; empty data therefore
        // gets one byte.
        uint8_t* data = (uint8_t*)malloc(head[0] ? head[0] : 1);
        if (!data) return Fail(offset, "out of memory for %u bytes of data", head[0]);
        reader.Read(data, head[0]);
        uint32_t expandedSize = head[0];
        if (head[3] & NODE_FLAG_COMPRESSED) {
            uint8_t* expanded = UnpackBlock(data, head[0], &expandedSize);
            free(data);
            if (!expanded) return Fail(offset, "compressed data of %u bytes does not expand (damaged block)", head[0]);
            data = expanded;
        }
        listing.nodes[index].expandedSize = expandedSize;
        if (fileIndex >= 0 && head[1] == NODE_FILE) RecordPath(uint32_t(fileIndex), index, data, expandedSize);
        // Freed before the children are read, so the recursion does not hold the data of every
        // enclosing node.
        free(data);

        uint32_t childCount;
        if (!reader.Read(&childCount, 4))
            return Fail(offset, "child count cut off by the end of the package (%u bytes left)", reader.Remaining());
        // The check below divides rather than multiplies: 214748365 children times 20 bytes would
        // wrap round to 4 in 32 bits and pass.
        listing.nodes[index].childCount = childCount;
        // Every child takes at least 20 bytes; refuse counts the rest cannot hold.
        if (childCount > reader.Remaining() / NODE_MIN_STREAM_SIZE)
            return Fail(offset, "%u children cannot fit in the %u bytes left", childCount, reader.Remaining());
        // Only a file node directly below the root takes a path from its children.
        bool isFileNode = depth == 1 && head[1] == NODE_FILE;
        for (uint32_t i = 0; i < childCount; ++i)
            if (!Walk(depth + 1, isFileNode ? int64_t(index) : -1)) return false;
        return true;
    }
};

// Bytes of a path shown as they are, except those a terminal would act on.
void PrintEscaped(const char* text, FILE* out) {
    // Read as unsigned, or the bytes of UTF-8 letters could be negative, count as below 32 and be
    // escaped. A newline prints as \x0A, and a quote as \x22 because the path stands between
    // quotes.
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        if (*p < 32 || *p == 127 || *p == '"')
            fprintf(out, "\\x%02X", *p);
        else
            fputc(*p, out);
    }
}

}  // namespace

void PackageListing::Clear() {
    for (uint32_t i = 0; i < count; ++i) free(nodes[i].path);
    free(nodes);
    nodes = nullptr;
    count = capacity = packageSize = streamEnd = 0;
    complete = false;
    error[0] = 0;
}

bool ListPackage(const uint8_t* bytes, uint32_t size, PackageListing& listing) {
    // Frees the result of an earlier call, so one listing can be used again; it must be
    // initialised before its first use.
    listing.Clear();
    listing.packageSize = size;
    if (size < PACKAGE_HEADER_SIZE || memcmp(bytes, "tEvo", 4) != 0) {
        snprintf(listing.error, sizeof listing.error, "not a package: no \"tEvo\" header at offset 0");
        return false;
    }
    // The key table is 16 KB; keep it off the (small, on Windows) stack.
    PackageReader* reader = (PackageReader*)malloc(sizeof(PackageReader));
    if (!reader) {
        snprintf(listing.error, sizeof listing.error, "out of memory");
        return false;
    }
    // The memory comes from malloc, so the constructor and, below, the destructor are called by
    // hand.
    new (reader) PackageReader();
    reader->OpenMemory(bytes, size);
    Walker walker{*reader, listing};
    listing.complete = walker.Walk(0, -1);
    listing.streamEnd = reader->offset;
    reader->~PackageReader();
    free(reader);
    return listing.complete;
}

void PrintPackageListing(const PackageListing& listing, FILE* out) {
    for (uint32_t i = 0; i < listing.count; ++i) {
        const ListedNode& n = listing.nodes[i];
        fprintf(out, "%*skey %u", int(2 * n.depth), "", n.key);
        if (const char* name = NameOfKey(n)) fprintf(out, " %s", name);
        fprintf(out, "  stored %u  expanded %u  %s", n.storedSize, n.expandedSize,
                n.flags & NODE_FLAG_COMPRESSED ? "compressed" : "plain");
        if (n.depth == 1 && n.key == NODE_FILE) {
            if (n.path) {
                fputs("  \"", out);
                PrintEscaped(n.path, out);
                fputc('"', out);
            } else {
                fputs(n.pathUnterminated ? "  (path without zero byte)" : "  (no path)", out);
            }
        }
        fputc('\n', out);
    }
    if (listing.complete) {
        fprintf(out, "%u nodes, package %u bytes", listing.count, listing.packageSize);
        if (listing.streamEnd < listing.packageSize)
            fprintf(out, ", %u bytes after the tree ignored", listing.packageSize - listing.streamEnd);
        fputc('\n', out);
    }
}
