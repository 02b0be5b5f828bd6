#include "package/package_memory.h"

#include <stdlib.h>

static void* AllocateFromHeap(size_t size)
{
    return malloc(size);
}
static void* ReallocateFromHeap(void* block, size_t size)
{
    return realloc(block, size);
}

static const PackageAllocator kHeap = {AllocateFromHeap, ReallocateFromHeap};
static const PackageAllocator* g_allocator = &kHeap;

void* PackageAllocate(size_t size)
{
    return g_allocator->allocate(size);
}

void* PackageReallocate(void* block, size_t size)
{
    return g_allocator->reallocate(block, size);
}

const PackageAllocator* SetPackageAllocator(const PackageAllocator* allocator)
{
    const PackageAllocator* before = g_allocator;
    g_allocator = allocator ? allocator : &kHeap;
    return before;
}
