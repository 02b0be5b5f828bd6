#include "install/uninstaller_version.h"
#include "shared/open_path.h"

#include <stdio.h>

static uint32_t Read16(const uint8_t* p)
{
    return p[0] | (uint32_t)p[1] << 8;
}

uint32_t ProgramImageVersion(const uint8_t* bytes, uint32_t size)
{
    // The DOS header's "MZ" and e_lfanew, the "PE\0\0" signature, the file
    // header (20 bytes), and in the optional header, at 44, the image version
    // (the same place in 32- and 64-bit programs).
    const uint32_t kFileHeader = 4, kOptionalHeader = kFileHeader + 20, kImageVersion = 44;
    if (size < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z')
        return 0;
    const uint32_t pe = Read16(bytes + 0x3C) | Read16(bytes + 0x3E) << 16;
    const uint32_t at = pe + kOptionalHeader + kImageVersion;
    if (pe > size || at + 4 > size || at < pe || bytes[pe] != 'P' || bytes[pe + 1] != 'E' ||
        bytes[pe + 2] || bytes[pe + 3])
        return 0;
    return Read16(bytes + at) << 16 | Read16(bytes + at + 2);
}

bool MayReplaceUninstaller(const char* installedPath, const uint8_t* ours, uint32_t size)
{
    FILE* file = OpenPath(installedPath, "rb");
    if (!file)
        return true;
    // The headers lie in the first block of a program.
    uint8_t head[1024];
    const uint32_t got = (uint32_t)fread(head, 1, sizeof head, file);
    fclose(file);
    return ProgramImageVersion(head, got) <= ProgramImageVersion(ours, size);
}
