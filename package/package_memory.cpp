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
// Null while the heap is in use: zero to start with, so the program file
// needs no initialised data for it.
static const PackageAllocator* g_allocator = nullptr;

void* PackageAllocate(size_t size)
{
    return g_allocator ? g_allocator->allocate(size) : malloc(size);
}

void* PackageReallocate(void* block, size_t size)
{
    return g_allocator ? g_allocator->reallocate(block, size) : realloc(block, size);
}

const PackageAllocator* SetPackageAllocator(const PackageAllocator* allocator)
{
    const PackageAllocator* before = g_allocator ? g_allocator : &kHeap;
    g_allocator = allocator == &kHeap ? nullptr : allocator;
    return before;
}
