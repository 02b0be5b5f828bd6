#pragma once
#include <stdint.h>

// An amount of bytes as the directory dialog shows it: in KB, MB, GB or TB
// of 1024, with one decimal, rounded down ("12.3 MB").
struct SpaceAmount {
    uint32_t whole;
    uint32_t tenths;  // 0 to 9
    char unit;        // 'K', 'M', 'G' or 'T', shown with a "B"
};

SpaceAmount MeasureSpace(uint64_t bytes);
