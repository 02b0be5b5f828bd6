// The package's numbers are little-endian, whatever the processor reading them.
#pragma once

#include <stdint.h>

inline uint32_t LittleEndian32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
