/*
 * Splits the uninstaller's command line into the silent switch and the log path. The program's own
 * path is skipped, at most one switch is taken, and the rest is the log path, copied whole or
 * refused.
 */
#include "uninstall/uninstall_command.h"

#include <string.h>

#include "shared/command_line_text.h"

bool ParseUninstallCommand(const char* commandLine, UninstallCommand* command)
{
    // Both fields are set before the first return, so a caller can still read `silent` after a
    // refusal.
    command->silent = false;
    command->logPath[0] = 0;
    const char* p = SkipBlanks(SkipProgramPath(commandLine ? commandLine : ""));
    if ((p[0] == '/' || p[0] == '-') && (p[1] == 'S' || p[1] == 's') &&
        (p[2] == 0 || IsBlank(p[2]))) {
        command->silent = true;
        p = SkipBlanks(p + 2);
    }
    const char* end;
    if (*p == '"') {
        ++p;
        end = strchr(p, '"');
        if (end && *SkipBlanks(end + 1))
            return false;  // more than one argument
        if (!end)
            end = p + strlen(p);
    } else {
        end = p + strlen(p);
        while (end > p && IsBlank(end[-1]))
            --end;
    }
    size_t length = (size_t)(end - p);
    if (length >= sizeof command->logPath)
        return false;
    memcpy(command->logPath, p, length);
    command->logPath[length] = 0;
    return true;
}
