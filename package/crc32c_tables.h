#pragma once
// CRC-32C (Castagnoli: reflected polynomial 0x82F63B78) by tables, which
// works on any processor. Start with CRC32C_START, feed pieces, and the
// checksum is the result XOR CRC32C_START.
#include <stddef.h>
#include <stdint.h>

const uint32_t CRC32C_START = 0xFFFFFFFFu;
const uint32_t CRC32C_POLYNOMIAL = 0x82F63B78u;  // reflected: bit 31 is x^0

uint32_t UpdateCrc32cByTables(uint32_t crc, const void* data, size_t size);
