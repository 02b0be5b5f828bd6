#pragma once
#include <stdint.h>

// The expanded data of the second-format nodes loaded so far, in stream
// order: a solid block may copy from any of it. It holds pointers to the
// nodes' own data (which the tree owns and never moves), 8 bytes per node;
// the filtered expansions of blocks with code ranges, which it owns; and
// one chunk buffer for the descrambled payload of the chunk being decoded,
// as large as the largest payload so far and never more than
// SOLID_CHUNK_LIMIT bytes. Reset frees only what it owns.
struct SolidHistory {
    const uint8_t** data = nullptr;
    uint32_t* end = nullptr;  // end[i]: bytes of history up to and including node i
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint32_t total = 0;
    uint8_t* chunk = nullptr;
    uint32_t chunkCapacity = 0;
    // The filtered expansions of blocks with code ranges, which the history owns.
    uint8_t** owned = nullptr;
    uint32_t ownedCount = 0;
    uint32_t ownedCapacity = 0;

    SolidHistory() {}
    ~SolidHistory() { Reset(); }
    SolidHistory(const SolidHistory&) = delete;
    SolidHistory& operator=(const SolidHistory&) = delete;
    // Appends a node's expansion; false when memory runs out or the history
    // would pass 4 GB.
    bool Add(const uint8_t* bytes, uint32_t size);
    // The same for a buffer from PackageAllocate that the history frees.
    bool AddOwned(uint8_t* bytes, uint32_t size);
    void Reset();
};
