#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "package/block_layout.h"

// One step of a parse: a stretch of `length` literals when `distance` is 0,
// otherwise a match of `length` bytes copied from `distance` bytes back.
struct ParseStep {
    uint32_t length;
    uint16_t distance;
};
