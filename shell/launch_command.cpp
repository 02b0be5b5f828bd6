/*
 * Turns one icon entry into a launch path and arguments, clearing the fields first so that a
 * refused entry leaves the path empty.
 */
#include "shell/launch_command.h"

#include <string.h>

#include "install/fixed_text.h"
#include "script/icon_entry.h"

bool LaunchCommand::Build(const char* entry, bool entryTruncated, const char* installDir)
{
    path[0] = '\0';
    arguments[0] = '\0';
    hasArguments = false;

    const IconEntry parts = SplitIconEntry(entry, (uint32_t)strlen(entry));
    if (entryTruncated && !parts.hasName)
        return false;
    const uint32_t programLength = parts.programLength;
    if (programLength == 0)
        return false;

    // For "app.exe /x,My App" the program is 7 long and the target 10, so 2 characters are copied
    // from offset 8. "app.exe ,Name" copies none but still counts as having arguments.
    if (programLength < parts.targetLength) {
        hasArguments = true;
        if (!CopyTextPart(arguments, sizeof arguments, entry + programLength + 1,
                          parts.targetLength - programLength - 1))
            return false;
    }

    // Left empty when it does not fit: a cut path would start another program.
    return FixedText(path, sizeof path, TEXT_REFUSE)
        .Append(installDir)
        .AppendChar('\\')
        .AppendPart(entry, programLength)
        .Fits();
}
