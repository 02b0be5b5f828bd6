// The texts of load failures, apart from the load itself so that the
// installer, which only tells "damaged" from "out of memory", does not carry them.
#include <stdio.h>

#include "package/tree_load.h"

// The returned texts are string literals, so callers never free them. The switch has no default,
// which lets a compiler warn when a new LoadFailure lacks a text; a value outside the enum falls
// through to "unknown".
const char* LoadFailureText(LoadFailure failure)
{
    switch (failure) {
    case LOAD_COMPLETE:
        return "loads completely";
    case LOAD_NOT_A_PACKAGE:
        return "not a package: no \"tEvo\" header at offset 0";
    case LOAD_HEAD_CUT_OFF:
        return "node head cut off by the end of the package";
    case LOAD_DATA_PAST_END:
        return "data runs past the end of the package";
    case LOAD_BLOCK_DAMAGED:
        return "compressed data does not expand (damaged block)";
    case LOAD_COUNT_CUT_OFF:
        return "child count cut off by the end of the package";
    case LOAD_TOO_MANY_CHILDREN:
        return "more children than the rest of the package can hold";
    case LOAD_TOO_DEEP:
        // The depth is spelled out here, while DescribeLoadFailure prints NODE_MAX_DEPTH, so
        // changing that limit means changing this text too.
        return "tree deeper than 64 levels";
    case LOAD_OUT_OF_MEMORY:
        return "not enough memory to load the package";
    }
    return "unknown";
}

// snprintf cuts the line to `size` bytes, terminator included: a small buffer loses the end of the
// message but is not overrun.
void DescribeLoadFailure(const LoadReport& r, char* text, size_t size)
{
    const char* what = LoadFailureText(r.failure);
    switch (r.failure) {
    case LOAD_COMPLETE:
    case LOAD_NOT_A_PACKAGE:
        snprintf(text, size, "%s", what);
        return;
    case LOAD_DATA_PAST_END:
        // Data can fit in the bytes left and still be refused: 40 bytes with 50 left and 20 needed
        // would leave just 10. Without the needed count that message would seem to contradict
        // itself.
        if (r.bytesNeeded)
            snprintf(text, size,
                     "node at offset %u: data of %u bytes runs past the end of the package "
                     "(%u bytes left, %u of them needed by the nodes still to come)",
                     r.offset, r.storedSize, r.bytesLeft, r.bytesNeeded);
        else
            snprintf(text, size,
                     "node at offset %u: data of %u bytes runs past the end of the package "
                     "(%u bytes left)",
                     r.offset, r.storedSize, r.bytesLeft);
        return;
    case LOAD_BLOCK_DAMAGED:
        snprintf(
            text, size,
            "node at offset %u: compressed data of %u bytes does not expand (damaged block: %s)",
            r.offset, r.storedSize, BlockFailureText(r.blockFailure));
        return;
    case LOAD_TOO_MANY_CHILDREN:
        // bytesNeeded is a part of bytesLeft, so the unsigned difference cannot wrap: 100 left
        // with 32 needed prints 68.
        snprintf(text, size, "node at offset %u: %u children cannot fit in the %u bytes left",
                 r.offset, r.childCount, r.bytesLeft - r.bytesNeeded);
        return;
    case LOAD_TOO_DEEP:
        snprintf(text, size, "node at offset %u: tree deeper than %u levels", r.offset,
                 NODE_MAX_DEPTH);
        return;
    case LOAD_OUT_OF_MEMORY:
        // blockFailure tells a failed expansion buffer from another failed allocation, for which
        // the stored size would explain nothing.
        if (r.blockFailure == BLOCK_OUT_OF_MEMORY)
            snprintf(
                text, size,
                "node at offset %u: not enough memory to expand its %u bytes of compressed data",
                r.offset, r.storedSize);
        else
            snprintf(text, size, "node at offset %u: %s", r.offset, what);
        return;
    default:
        snprintf(text, size, "node at offset %u: %s (%u bytes left)", r.offset, what, r.bytesLeft);
        return;
    }
}
