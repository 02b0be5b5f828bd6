#include "install/file_target.h"

#include <string.h>

#include "install/fixed_text.h"

static int32_t LastBackslash(const char* text, uint32_t length)
{
    for (uint32_t i = length; i > 0; --i) {
        if (text[i - 1] == '\\')
            return (int32_t)(i - 1);
    }
    return -1;
}

bool FileTarget::Compose(const char* installDir, const char* relative, uint32_t length)
{
    int32_t cut = LastBackslash(relative, length);
    const char* rest = relative;
    uint32_t restLength = length;
    FixedText directory(directoryPart, sizeof(directoryPart), TEXT_REFUSE);
    if (cut == 0) {
        ++rest;
        --restLength;
    } else if (cut > 0) {
        directory.AppendPart(relative, (uint32_t)cut);
    }
    // With a directory part the output path is the whole relative path;
    // without one it is the base name alone.
    FixedText output(outputPath, sizeof(outputPath), TEXT_REFUSE);
    output.Append(installDir).AppendChar('\\').AppendPart(rest, restLength);
    if (directory.Fits() && output.Fits())
        return true;
    directoryPart[0] = 0;
    outputPath[0] = 0;
    return false;
}
