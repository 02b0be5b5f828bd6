#include "package/crc32c_tables.h"


namespace {

// One table, a byte per step: processors without the crc32 instruction
// (over fifteen years old) check a package several times more slowly than
// with eight tables, and every setup program is smaller by their code. Filled at the first call rather than stored: as static data it
// would add 1 KB to every setup program.
uint32_t g_table[256];
bool g_tableBuilt = false;

void BuildTable()
{
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (CRC32C_POLYNOMIAL & (0u - (crc & 1)));
        g_table[byte] = crc;
    }
    g_tableBuilt = true;
}

}  // namespace

uint32_t UpdateCrc32cByTables(uint32_t crc, const void* data, size_t size)
{
    if (!g_tableBuilt)
        BuildTable();
    const uint8_t* p = (const uint8_t*)data;
    while (size--)
        crc = (crc >> 8) ^ g_table[(crc ^ *p++) & 0xFF];
    return crc;
}
