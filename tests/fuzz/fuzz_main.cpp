// libFuzzer entry point; TEVO_FUZZ_CHECK names the check this binary runs.
#include <stdlib.h>

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!TEVO_FUZZ_CHECK(data, size))
        abort();
    return 0;
}
