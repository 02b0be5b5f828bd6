#include "shell/space_figures.h"

// Shifts only: the 32-bit setup links no 64-bit division.
SpaceAmount MeasureSpace(uint64_t bytes)
{
    static const char kUnits[] = "KMGT";
    uint32_t unit = 0;
    while (unit < 3 && bytes >= (uint64_t)1 << 20) {
        bytes >>= 10;
        ++unit;
    }
    // Below 2^20 in the unit under this one at every unit but the last.
    return {(uint32_t)(bytes >> 10), (uint32_t)((bytes & 1023) * 10 >> 10), kUnits[unit]};
}
