#include "install/uninstall_entry.h"

#include <string.h>

#include "install/fixed_text.h"
#include "package/package_node.h"
#include "script/icon_entry.h"
#include "script/script_keys.h"
#include "shared/windows_names.h"

bool ComposeUninstallerPath(char* dest, uint32_t destSize, const char* uninstallerDir)
{
    return JoinPath(dest, destSize, uninstallerDir, UNINSTALLER_FILE_NAME);
}

bool ComposeUninstallKeyPath(char* dest, uint32_t destSize, const char* title, uint32_t number)
{
    FixedText key(dest, destSize, TEXT_REFUSE);
    key.Append(UNINSTALL_KEY_PATH).AppendChar('\\').Append(title);
    static_assert(UNINSTALL_KEY_NUMBERS <= 9, "a number is one digit");
    // Number 1 is the plain title; 2 turns "Demo" into "Demo (2)". Above 9 the sum would no longer
    // be a digit.
    if (number > 1)
        key.Append(" (").AppendChar((char)('0' + number)).AppendChar(')');
    return key.Fits();
}

bool ComposeUninstallCommand(char* dest, uint32_t destSize, const char* uninstallerDir,
                             const char* logPath, bool silent)
{
    const bool quote = strchr(uninstallerDir, ' ') != nullptr;
    FixedText command(dest, destSize, TEXT_REFUSE);
    if (quote)
        command.AppendChar('"');
    command.Append(uninstallerDir).AppendChar('\\').Append(UNINSTALLER_FILE_NAME);
    if (quote)
        command.AppendChar('"');
    if (silent)
        command.Append(" /S");
    return command.Append(" \"").Append(logPath).AppendChar('"').Fits();
}

uint32_t EstimatedSizeKb(const PackageNode& root)
{
    // Summed in 64 bits, so that a total past 4 GB does not wrap before it is turned into KB.
    uint64_t bytes = 0;
    for (int32_t i = root.FindChild(NODE_FILE, 0); i >= 0; i = root.FindChild(NODE_FILE, i + 1))
        bytes += root.ChildAt(i)->Size();
    // Rounds up: 1 byte gives 1, 1024 give 1, 1025 give 2, and no files give 0.
    uint64_t kb = (bytes + 1023) / 1024;
    return kb > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)kb;
}

bool ComposeDisplayIcon(char* dest, uint32_t destSize, const ScriptView& script,
                        const char* installDir, LeadByteTable lead)
{
    char entry[ENTRY_FIELD_SIZE];
    bool truncated = false;
    if (!FindScriptValue(script, SCRIPT_KEY_ICON, entry, sizeof entry, 0, nullptr, &truncated) ||
        truncated)
        return false;
    IconEntry parts = SplitIconEntry(entry, (uint32_t)strlen(entry));
    // Drops arguments and name: "app.exe /x,My App" becomes "app.exe". An entry without a program
    // is refused below, as the path would name just the folder.
    entry[parts.programLength] = 0;
    return parts.programLength > 0 && JoinPlainPath(dest, destSize, installDir, entry, lead);
}
