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
