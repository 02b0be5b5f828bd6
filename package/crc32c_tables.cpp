#include "package/crc32c_tables.h"

#include "package/little_endian.h"

namespace {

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
            crc = (crc >> 1) ^ (CRC32C_POLYNOMIAL & (0u - (crc & 1)));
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

}  // namespace

uint32_t UpdateCrc32cByTables(uint32_t crc, const void* data, size_t size)
{
    if (!g_tablesBuilt)
        BuildTables();
    const uint8_t* p = (const uint8_t*)data;
    while (size >= 8) {
        uint32_t low = LittleEndian32(p) ^ crc;
        uint32_t high = LittleEndian32(p + 4);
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
