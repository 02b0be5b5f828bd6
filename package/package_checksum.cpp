#include "package/package_checksum.h"

#include <string.h>

#include "package/crc32c.h"
#include "package/little_endian.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "shared/text_code_page.h"

namespace {

uint32_t UpdateWord(uint32_t crc, uint32_t value)
{
    uint8_t bytes[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16),
                        (uint8_t)(value >> 24)};
    return UpdateCrc32c(crc, bytes, 4);
}

// The checksum node, when the root has one: its first child, of key NODE_CHECKSUM.
const PackageNode* ChecksumNode(const PackageNode& root)
{
    const PackageNode* first = root.ChildAt(0);
    return first && first->key == NODE_CHECKSUM ? first : nullptr;
}

uint32_t UpdateTree(uint32_t crc, const PackageNode& node, const PackageNode* skipped)
{
    // The root's childCount includes the skipped checksum node, so a writer must count it too.
    crc = UpdateNodeChecksum(crc, node.key, node.Data(), node.Size(), node.childCount);
    for (uint32_t i = 0; i < node.childCount; ++i) {
        const PackageNode* child = node.ChildAt(i);
        if (child && child != skipped)
            crc = UpdateTree(crc, *child, skipped);
    }
    return crc;
}

}  // namespace

uint32_t UpdateNodeChecksum(uint32_t crc, uint32_t key, const uint8_t* data, uint32_t size,
                            uint32_t childCount)
{
    // The size and the number of children mark where a node ends, so "ab" followed by "c" does not
    // sum the same input as "a" followed by "bc".
    crc = UpdateWord(crc, key);
    crc = UpdateWord(crc, size);
    // With size 0 the data pointer is not used, so it may be null.
    if (size)
        crc = UpdateCrc32c(crc, data, size);
    return UpdateWord(crc, childCount);
}

bool IsStreamedPackage(const PackageNode& root)
{
    const PackageNode* node = ChecksumNode(root);
    return node && ChecksumAlgorithm(*node) == CHECKSUM_CRC32C_STORED;
}

uint32_t StoredPackageChecksum(const uint8_t* package, uint32_t size, uint32_t skippedAt)
{
    uint32_t crc = CRC32C_START;
    // With size 100 and skippedAt 20, bytes 0 to 19 and 28 to 99 are summed. A skippedAt past the
    // end leaves the whole package summed, and the comparison below keeps the subtraction from
    // wrapping.
    const uint32_t before = skippedAt < size ? skippedAt : size;
    crc = UpdateCrc32c(crc, package, before);
    if (size - before > CHECKSUM_NODE_SIZE)
        crc = UpdateCrc32c(crc, package + before + CHECKSUM_NODE_SIZE,
                           size - before - CHECKSUM_NODE_SIZE);
    return crc ^ CRC32C_START;
}

// The pieces the stored bytes are checked in: a package read from a source
// may be larger than memory. Static, so that checking never runs out of
// memory; a program checks one package at a time.
static uint8_t g_piece[1u << 20];

uint32_t StoredPackageChecksum(const PackageReader& reader, uint32_t skippedAt)
{
    uint32_t crc = CRC32C_START;
    // With skippedAt 20 the first piece is bytes 0 to 19, then `at` jumps to 28 and full pieces
    // follow from there.
    for (uint32_t at = 0; at < reader.size;) {
        // The checksum's own bytes end a piece, and are passed over.
        uint32_t end = reader.size - at > sizeof g_piece ? at + sizeof g_piece : reader.size;
        if (at < skippedAt && end > skippedAt)
            end = skippedAt;
        if (at == skippedAt) {
            at += reader.size - at < CHECKSUM_NODE_SIZE ? reader.size - at : CHECKSUM_NODE_SIZE;
            continue;
        }
        reader.CopyStored(at, g_piece, end - at);
        crc = UpdateCrc32c(crc, g_piece, end - at);
        at = end;
    }
    return crc ^ CRC32C_START;
}

uint32_t ChecksumMarkWord(const ChecksumMark& mark)
{
    return mark.algorithm | mark.codePage << 16;
}

bool ReadChecksumMark(const PackageNode& node, ChecksumMark& mark)
{
    if (node.Size() != CHECKSUM_NODE_SIZE || node.childCount != 0 || !node.Data())
        return false;
    const uint32_t word = LittleEndian32(node.Data());
    mark.algorithm = word & 0xFFFF;
    mark.codePage = word >> 16;
    if (mark.codePage && !IsRecordedCodePage(mark.codePage))
        return false;
    // The plain algorithms stand alone; "none" only beside a code page.
    return mark.algorithm == CHECKSUM_CRC32C || mark.algorithm == CHECKSUM_CRC32C_STORED ||
           (mark.algorithm == CHECKSUM_NONE && mark.codePage);
}

uint32_t ChecksumAlgorithm(const PackageNode& node)
{
    ChecksumMark mark;
    return ReadChecksumMark(node, mark) ? mark.algorithm : CHECKSUM_NONE;
}

uint32_t PackageTextCodePage(const PackageNode& root)
{
    const PackageNode* node = ChecksumNode(root);
    ChecksumMark mark;
    return node && ReadChecksumMark(*node, mark) ? mark.codePage : 0;
}

ChecksumState CheckPackageChecksum(const PackageNode& root, uint32_t* stored, uint32_t* computed,
                                   const uint8_t* package, uint32_t size)
{
    const PackageNode* node = ChecksumNode(root);
    if (!node)
        return CHECKSUM_ABSENT;
    ChecksumMark mark;
    if (!ReadChecksumMark(*node, mark))
        return CHECKSUM_MALFORMED;
    const uint32_t algorithm = mark.algorithm;
    if (algorithm == CHECKSUM_NONE)
        return CHECKSUM_ABSENT;
    uint32_t want = LittleEndian32(node->Data() + 4);
    uint32_t got = algorithm == CHECKSUM_CRC32C_STORED
                       ? (package ? StoredPackageChecksum(package, size, node->storedAt) : ~want)
                       : UpdateTree(CRC32C_START, root, node) ^ CRC32C_START;
    if (stored)
        *stored = want;
    if (computed)
        *computed = got;
    return want == got ? CHECKSUM_MATCHES : CHECKSUM_MISMATCH;
}
