#pragma once
#include <stddef.h>

// Every allocation the package load makes goes through here, so that tests
// can count them or make them fail (the installer's out-of-memory path).
// Blocks are freed with free().
struct PackageAllocator {
    void* (*allocate)(size_t size);
    void* (*reallocate)(void* block, size_t size);
};

void* PackageAllocate(size_t size);
void* PackageReallocate(void* block, size_t size);

// Replaces the allocator (null restores malloc/realloc); returns the one before.
const PackageAllocator* SetPackageAllocator(const PackageAllocator* allocator);
