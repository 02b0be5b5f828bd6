/*
 * Takes the last double-quoted text of an uninstall command and compares it with the log's path
 * once both are normalized.
 */
#include "shared/entry_command.h"

#include <string.h>

bool UninstallCommandRunsLog(const char* command, const char* logPath, LeadByteTable lead)
{
    size_t length = strlen(command);
    if (length < 2 || command[length - 1] != '"')
        return false;
    size_t open = length - 1;
    while (open > 0 && command[open - 1] != '"')
        --open;
    // The closing quote is the only one in the command, so no text is enclosed.
    if (open == 0)
        return false;
    char named[PATH_CAPACITY], ours[PATH_CAPACITY];
    return NormalizePath(command + open, (uint32_t)(length - 1 - open), named, sizeof named, lead) &&
           NormalizePath(logPath, (uint32_t)strlen(logPath), ours, sizeof ours, lead) &&
           SameText(named, ours, lead);
}
