#include "package/package_checksum.h"

#include <string.h>

#include "package/crc32_instruction.h"
#include "package/package_node.h"

namespace {

const uint32_t kCastagnoli = 0x82F63B78u;  // reflected

// Eight tables: without the crc32 instruction the checksum takes eight bytes
// per step ("slicing by 8"). Filled at the first call rather than stored: as
// static data they would add 8 KB to every setup program.
uint32_t g_tables[8][256];
bool g_tablesBuilt = false;

void BuildTables()
{
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (kCastagnoli & (0u - (crc & 1)));
        g_tables[0][byte] = crc;
    }
    for (uint32_t byte = 0; byte < 256; ++byte) {
        for (int slice = 1; slice < 8; ++slice) {
            uint32_t previous = g_tables[slice - 1][byte];
            g_tables[slice][byte] = (previous >> 8) ^ g_tables[0][previous & 0xFF];
        }
    }
    g_tablesBuilt = true;
}

uint32_t LittleEndian(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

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
    crc = UpdateNodeChecksum(crc, node.key, node.Data(), node.Size(), node.childCount);
    for (uint32_t i = 0; i < node.childCount; ++i) {
        const PackageNode* child = node.ChildAt(i);
        if (child && child != skipped)
            crc = UpdateTree(crc, *child, skipped);
    }
    return crc;
}

}  // namespace

uint32_t UpdateCrc32cByTables(uint32_t crc, const void* data, size_t size)
{
    if (!g_tablesBuilt)
        BuildTables();
    const uint8_t* p = (const uint8_t*)data;
    while (size >= 8) {
        uint32_t low = LittleEndian(p) ^ crc;
        uint32_t high = LittleEndian(p + 4);
        crc = g_tables[7][low & 0xFF] ^ g_tables[6][(low >> 8) & 0xFF] ^
              g_tables[5][(low >> 16) & 0xFF] ^ g_tables[4][low >> 24] ^ g_tables[3][high & 0xFF] ^
              g_tables[2][(high >> 8) & 0xFF] ^ g_tables[1][(high >> 16) & 0xFF] ^
              g_tables[0][high >> 24];
        p += 8;
        size -= 8;
    }
    while (size--)
        crc = (crc >> 8) ^ g_tables[0][(crc ^ *p++) & 0xFF];
    return crc;
}

uint32_t UpdateCrc32c(uint32_t crc, const void* data, size_t size)
{
    if (Crc32InstructionAvailable())
        return UpdateCrc32cByInstruction(crc, data, size);
    return UpdateCrc32cByTables(crc, data, size);
}

uint32_t UpdateNodeChecksum(uint32_t crc, uint32_t key, const uint8_t* data, uint32_t size,
                            uint32_t childCount)
{
    crc = UpdateWord(crc, key);
    crc = UpdateWord(crc, size);
    if (size)
        crc = UpdateCrc32c(crc, data, size);
    return UpdateWord(crc, childCount);
}

ChecksumState CheckPackageChecksum(const PackageNode& root, uint32_t* stored, uint32_t* computed)
{
    const PackageNode* node = ChecksumNode(root);
    if (!node)
        return CHECKSUM_ABSENT;
    if (node->Size() != CHECKSUM_NODE_SIZE || node->childCount != 0 || !node->Data() ||
        LittleEndian(node->Data()) != CHECKSUM_CRC32C)
        return CHECKSUM_MALFORMED;
    uint32_t want = LittleEndian(node->Data() + 4);
    uint32_t got = UpdateTree(CRC32C_START, root, node) ^ CRC32C_START;
    if (stored)
        *stored = want;
    if (computed)
        *computed = got;
    return want == got ? CHECKSUM_MATCHES : CHECKSUM_MISMATCH;
}
