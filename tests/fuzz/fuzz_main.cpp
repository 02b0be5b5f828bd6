// libFuzzer entry point; TEVO_FUZZ_CHECK names the check this binary runs.
#include <stdlib.h>

#include "fuzz_targets.h"

// ASan's defaults for a fuzzer (ASAN_OPTIONS still overrides them). A freed
// block stays poisoned until 16 MB more have been freed instead of 256 MB,
// which still spans many executions of inputs of a few KB, while the default
// makes allocations keep touching memory the kernel has to fault in again
// (half of fuzz_unpack_solid's time). Allocation stacks keep their innermost
// 8 frames, which reach from the allocation into the check.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16:malloc_context_size=8";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!TEVO_FUZZ_CHECK(data, size))
        abort();
    return 0;
}
