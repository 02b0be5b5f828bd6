/*
 * Expands the stored files of a package in child order through one shared window, so later blocks
 * can draw on the bytes of earlier ones. Open must succeed before Expand: it keeps pointers to the
 * root and the reader, which must outlive the stream, and sizes the window. Expand then resumes at
 * `next`, and `broken` makes the following call begin again.
 */
#include "package/package_stream.h"

#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/solid_chunks.h"
#include "package/solid_format.h"

uint32_t StreamedWindowBits(const PackageNode& root, const PackageReader& reader)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < root.childCount; ++i) {
        const PackageNode* child = root.ChildAt(i);
        // The start-up load checked each stored block's head: its window
        // byte lies inside the stored bytes.
        if (!child || !child->deferred)
            continue;
        const uint32_t at = child->storedAt + SOLID_HEADER_BYTES;
        uint8_t bits = 0;
        reader.CopyStored(at, &bits, 1);
        // The keystream goes by package offset, so the byte's own offset is passed.
        reader.table.Apply(&bits, 1, at);
        if (bits > largest)
            largest = bits;
    }
    return largest;
}

bool PackageStream::Open(const PackageNode& packageRoot, const PackageReader& packageReader)
{
    root = &packageRoot;
    reader = &packageReader;
    next = 0;
    broken = false;
    const uint32_t bits = StreamedWindowBits(packageRoot, packageReader);
    return bits == 0 || stream.Open(bits);
}

bool PackageStream::Expand(const PackageNode& file, StreamSink sink, void* context,
                           BlockFailure* failure)
{
    *failure = BLOCK_EXPANDS;
    // Equal offsets count as passed: after the child stored at 500, asking for it again compares
    // 500 with 501 and restarts.
    if (broken || file.storedAt < (next ? root->ChildAt(next - 1)->storedAt + 1 : 0)) {
        stream.Restart();
        next = 0;
        broken = false;
    }
    for (; next < root->childCount; ++next) {
        const PackageNode* child = root->ChildAt(next);
        if (!child || !child->deferred)
            continue;
        const bool wanted = child == &file;
        const StoredBytes stored{nullptr, child->storedSize, &reader->table, child->storedAt,
                                 reader};
        // A null sink still runs the skipped block through the window.
        if (!stream.Expand(stored, wanted ? sink : nullptr, context, failure)) {
            broken = true;
            return false;
        }
        if (wanted) {
            ++next;
            return true;
        }
    }
    *failure = BLOCK_NOT_SOLID;  // not a stored file of this package
    broken = true;
    return false;
}
