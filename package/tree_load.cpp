#include "package/tree_load.h"

#include <stdlib.h>
#include <string.h>

#include "package/package_checksum.h"
#include "package/package_memory.h"
#include "package/package_reader.h"
#include "package/solid_chunks.h"
#include "package/unpack_solid.h"

namespace {

struct TreeLoad {
    PackageReader& reader;
    LoadReport& report;
    NodeLoaded loaded;
    void* context;
    SolidHistory history;  // the second-format nodes so far, for their successors
    // The package is in the streamed form (its checksum covers the stored
    // bytes): second-format blocks stay stored, for the install step.
    bool deferSolid = false;

    bool Fail(LoadFailure failure)
    {
        report.failure = failure;
        return false;
    }

    // A fresh report for the node whose head is next in the stream.
    void StartReport(uint32_t level)
    {
        report = LoadReport{};
        report.offset = reader.offset;
        report.level = level;
    }

    // Reads the node's head, data and child count. `reserved` is the number
    // of stream bytes that must stay unread for siblings still to come (at
    // this level and above); sizes and counts that would eat into them are
    // refused before anything is allocated, so a crafted head can neither
    // ask for gigabytes nor make the children arrays of a chain outgrow the
    // package.
    bool LoadOwnFields(PackageNode* node, uint32_t reserved)
    {
        uint32_t head[4];  // size, key, reserved word, flags
        if (!reader.Read(head, sizeof head))
            return Fail(reader.IsOpen() ? LOAD_HEAD_CUT_OFF : LOAD_NOT_A_PACKAGE);
        uint32_t storedSize = head[0];
        node->key = head[1];
        node->flags = head[3];
        report.headRead = true;
        report.key = head[1];
        report.flags = head[3];
        report.storedSize = storedSize;

        node->storedAt = reader.offset;
        node->storedSize = storedSize;
        uint32_t available = reader.Remaining();
        report.bytesLeft = available;
        if (available < reserved || storedSize > available - reserved)
            return Fail(LOAD_DATA_PAST_END);
        if (!LoadData(node, storedSize))
            return false;

        uint32_t count;
        if (!reader.Read(&count, 4)) {
            report.bytesLeft = reader.Remaining();
            return Fail(LOAD_COUNT_CUT_OFF);
        }
        report.childCount = count;
        available = reader.Remaining();
        report.bytesLeft = available;
        if (available < reserved || count > (available - reserved) / NODE_MIN_STREAM_SIZE)
            return Fail(LOAD_TOO_MANY_CHILDREN);
        node->children = (PackageNode**)PackageAllocate((count ? count : 1) * sizeof(PackageNode*));
        if (!node->children)
            return Fail(LOAD_OUT_OF_MEMORY);
        memset(node->children, 0, (count ? count : 1) * sizeof(PackageNode*));
        node->childCount = count;
        return true;
    }

    // The node's data, `storedSize` bytes that lie inside the package: a
    // compressed block expanded (or, in the streamed form, a file's block
    // checked and left stored), plain bytes copied.
    bool LoadData(PackageNode* node, uint32_t storedSize)
    {
        if (node->flags & NODE_FLAG_COMPRESSED) {
            const uint32_t start = reader.offset;
            uint32_t expandedSize = 0;
            uint8_t head[SOLID_ZERO_BYTES + sizeof SOLID_TAG];
            bool solid = false;
            if (storedSize > BLOCK_PLAIN_LIMIT && storedSize >= sizeof head) {
                reader.CopyStored(start, head, sizeof head);
                reader.table.Apply(head, sizeof head, start);
                solid = IsSolidBlock(head, sizeof head);
            }
            report.blockFormat = storedSize > BLOCK_PLAIN_LIMIT ? (solid ? 2 : 1) : 0;
            // A block that cannot be left stored is refused below, as one
            // that does not expand: its node has no data and is not deferred.
            // A block left stored is not read beyond its heads: it may be
            // far larger than memory.
            if (solid && deferSolid) {
                reader.offset += storedSize;  // inside the package: LoadOwnFields checked
                DeferBlock(node, storedSize, start);
            } else {
                // Expanded straight from the package bytes, descrambled as
                // they are read: a copy of the stored block would cost its
                // size in memory and a pass over it.
                const uint8_t* scrambled = reader.Skip(storedSize);
                if (!scrambled)
                    return Fail(reader.bytes ? LOAD_DATA_PAST_END : LOAD_OUT_OF_MEMORY);
                if (solid)
                    node->data = UnpackSolidBlock(scrambled, storedSize, &reader.table, start,
                                                  history, &expandedSize, &report.blockFailure);
                else
                    node->data = UnpackScrambledBlock(scrambled, storedSize, reader.table, start,
                                                      &expandedSize, &report.blockFailure);
            }
            if (!node->deferred) {
                if (!node->data)
                    return Fail(report.blockFailure == BLOCK_OUT_OF_MEMORY ? LOAD_OUT_OF_MEMORY
                                                                           : LOAD_BLOCK_DAMAGED);
                node->size = expandedSize;
            }
        } else {
            node->data = (uint8_t*)PackageAllocate(storedSize ? storedSize : 1);
            if (!node->data)
                return Fail(LOAD_OUT_OF_MEMORY);
            if (!reader.Read(node->data, storedSize))
                return Fail(LOAD_DATA_PAST_END);
            node->size = storedSize;
        }
        return true;
    }

    // Checks a windowed block's head and chunk heads and leaves it stored:
    // the node gets its expanded size and no data. A block that fails the
    // check is not deferred; `report` says why.
    void DeferBlock(PackageNode* node, uint32_t storedSize, uint32_t start)
    {
        // On the heap: the ranges take 768 bytes, and the installer's stack is small.
        CodeFilter* filter = (CodeFilter*)PackageAllocate(sizeof(CodeFilter));
        if (!filter) {
            report.blockFailure = BLOCK_OUT_OF_MEMORY;
            return;
        }
        const StoredBytes stored{nullptr, storedSize, &reader.table, start, &reader};
        uint32_t size = 0, chunksStart = 0, largestPayload = 0;
        BlockFailure why = ReadHead(stored, &size, *filter, &chunksStart);
        if (why == BLOCK_EXPANDS && filter->window == 0)
            why = BLOCK_BAD_WINDOW;  // the install step can only stream windowed blocks
        if (why == BLOCK_EXPANDS)
            why = CheckChunkHeads(stored, chunksStart, size, &largestPayload);
        free(filter);
        report.blockFailure = why;
        node->size = size;
        node->deferred = why == BLOCK_EXPANDS;
    }

    // The root's first child, a checksum of the stored bytes, says the
    // package is in the streamed form.
    void NoteStreamedForm(const PackageNode& node, const PackageNode* parent, uint32_t level)
    {
        if (level == 2 && parent->children[0] == &node && node.key == NODE_CHECKSUM &&
            ChecksumAlgorithm(node) == CHECKSUM_CRC32C_STORED)
            deferSolid = true;
    }

    bool LoadNode(PackageNode* node, PackageNode* parent, uint32_t level, uint32_t reserved)
    {
        node->Reset();
        node->parent = parent;
        StartReport(level);
        report.bytesNeeded = reserved;
        uint32_t offset = reader.offset;
        bool ok = level > NODE_MAX_DEPTH ? Fail(LOAD_TOO_DEEP) : LoadOwnFields(node, reserved);
        if (!ok) {
            // The failed node is emptied, but stays in its parent's entry.
            node->Reset();
            node->parent = parent;
            return false;
        }
        NoteStreamedForm(*node, parent, level);
        if (loaded)
            loaded(context, *node, NodeOrigin{offset, level, report.storedSize, report.blockFormat});
        for (uint32_t i = 0; i < node->childCount; ++i) {
            PackageNode* child = NewPackageNode();
            if (!child) {
                StartReport(level + 1);
                return Fail(LOAD_OUT_OF_MEMORY);
            }
            node->children[i] = child;
            // Cannot overflow: the count check above left room for every sibling.
            uint32_t siblingsAfter = (node->childCount - 1 - i) * NODE_MIN_STREAM_SIZE;
            // The child stays in its entry, linked to this node, even when its
            // load fails; the entries after it stay empty.
            if (!LoadNode(child, node, level + 1, reserved + siblingsAfter))
                return false;
        }
        return true;
    }
};

}  // namespace

bool LoadPackageTree(PackageNode& root, PackageReader& reader, LoadReport* report,
                     NodeLoaded loaded, void* context)
{
    LoadReport ignored;
    TreeLoad load{reader, report ? *report : ignored, loaded, context, {}};
    if (!load.LoadNode(&root, nullptr, 1, 0))
        return false;
    load.report = LoadReport{};
    return true;
}
