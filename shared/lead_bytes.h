#pragma once
#include <stdint.h>
#include <string.h>

// The lead-byte table of a code page, as the path rules take it (true for each
// byte that starts a two-byte character). The setup and the uninstaller build
// it from the same ranges Windows reports, so both split a log's paths alike.
// `ranges` holds pairs of first and last lead byte, ended by a zero byte or
// after `size` bytes (the layout of CPINFO's LeadByte); a one-byte code page
// has none (size 0). Inline: each program calls it once, and a call would
// cost more code than the loop.
inline void FillLeadBytes(const uint8_t* ranges, int size, bool table[256])
{
    memset(table, 0, 256);
    for (int i = 0; i + 1 < size && ranges[i]; i += 2) {
        for (int c = ranges[i]; c <= ranges[i + 1]; ++c)
            table[c] = true;
    }
}
