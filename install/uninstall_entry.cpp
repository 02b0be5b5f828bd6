#include "install/uninstall_entry.h"

#include <string.h>

#include "install/fixed_text.h"
#include "shared/windows_names.h"

bool ComposeUninstallerPath(char* dest, uint32_t destSize, const char* windowsDir)
{
    return JoinPath(dest, destSize, windowsDir, UNINSTALLER_FILE_NAME);
}

bool ComposeUninstallKeyPath(char* dest, uint32_t destSize, const char* title)
{
    return JoinPath(dest, destSize, UNINSTALL_KEY_PATH, title);
}

bool ComposeUninstallCommand(char* dest, uint32_t destSize, const char* windowsDir,
                             const char* logPath)
{
    const bool quote = strchr(windowsDir, ' ') != nullptr;
    FixedText command(dest, destSize, TEXT_REFUSE);
    if (quote)
        command.AppendChar('"');
    command.Append(windowsDir).AppendChar('\\').Append(UNINSTALLER_FILE_NAME);
    if (quote)
        command.AppendChar('"');
    return command.Append(" \"").Append(logPath).AppendChar('"').Fits();
}

bool UninstallCommandRunsLog(const char* command, const char* logPath, LeadByteTable lead)
{
    size_t length = strlen(command);
    if (length < 2 || command[length - 1] != '"')
        return false;
    size_t open = length - 1;
    while (open > 0 && command[open - 1] != '"')
        --open;
    if (open == 0)
        return false;
    char named[PATH_CAPACITY], ours[PATH_CAPACITY];
    return NormalizePath(command + open, (uint32_t)(length - 1 - open), named, sizeof named, lead) &&
           NormalizePath(logPath, (uint32_t)strlen(logPath), ours, sizeof ours, lead) &&
           SameText(named, ours, lead);
}
