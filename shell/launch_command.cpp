#include "shell/launch_command.h"

#include <string.h>

#include "install/fixed_text.h"

bool LaunchCommand::Build(const char* entry, bool entryTruncated, const char* installDir)
{
    path[0] = '\0';
    arguments[0] = '\0';
    hasArguments = false;

    const char* comma = strchr(entry, ',');
    if (entryTruncated && !comma)
        return false;
    uint32_t commandLength = comma ? (uint32_t)(comma - entry) : (uint32_t)strlen(entry);

    const char* blank = (const char*)memchr(entry, ' ', commandLength);
    uint32_t programLength = blank ? (uint32_t)(blank - entry) : commandLength;
    if (programLength == 0)
        return false;

    if (blank) {
        hasArguments = true;
        const char* args = blank + 1;
        if (!CopyTextPart(arguments, sizeof arguments, args,
                          commandLength - (uint32_t)(args - entry)))
            return false;
    }

    // Left empty when it does not fit: a cut path would start another program.
    return FixedText(path, sizeof path, TEXT_REFUSE)
        .Append(installDir)
        .AppendChar('\\')
        .AppendPart(entry, programLength)
        .Fits();
}
