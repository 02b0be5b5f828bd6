#include "builder/sys/large_pages.h"

#include <stdint.h>
#include <stdlib.h>

#include "package/package_memory.h"

#if defined(__linux__)
#include <sys/mman.h>

namespace {

const size_t kLargePage = size_t(2) << 20;
// Smaller blocks stay as malloc makes them: a large page is only worth it
// where it fills.
const size_t kLargeBlock = 4 * kLargePage;

// Asks for large pages over the whole large pages inside the block. The
// block is still malloc's, freed with free(); the advice goes with its pages.
void* Advised(void* block, size_t size)
{
    if (block && size >= kLargeBlock) {
        uintptr_t start = ((uintptr_t)block + kLargePage - 1) & ~(uintptr_t)(kLargePage - 1);
        uintptr_t end = ((uintptr_t)block + size) & ~(uintptr_t)(kLargePage - 1);
        if (end > start)
            madvise((void*)start, end - start, MADV_HUGEPAGE);
    }
    return block;
}

void* AllocateAdvised(size_t size)
{
    return Advised(malloc(size), size);
}

void* ReallocateAdvised(void* block, size_t size)
{
    return Advised(realloc(block, size), size);
}

const PackageAllocator kAdvised = {AllocateAdvised, ReallocateAdvised};

}  // namespace

void UseLargePagesForPackages()
{
    SetPackageAllocator(&kAdvised);
}
#else
void UseLargePagesForPackages() {}
#endif
