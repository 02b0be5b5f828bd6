#include <windows.h>
#include <shellapi.h>

#include "resources/resource_ids.h"
#include "script/script_keys.h"
#include "script/setup_script.h"
#include "shared/wide_text_win.h"
#include "shell/launch_command.h"
#include "shell/setup_dialogs_win.h"
#include "shell/setup_state_win.h"

// The program of the first "icon=" entry; false when there is none or when
// it cannot be started as written.
static bool FindLaunchCommand(LaunchCommand* command)
{
    char entry[ENTRY_FIELD_SIZE];
    bool truncated = false;
    if (!FindScriptValue(g_setup.script, SCRIPT_KEY_ICON, entry, sizeof entry, 0, nullptr, &truncated))
        return false;
    return command->Build(entry, truncated, g_setup.installDir);
}

static void StartApplication(HWND dialog)
{
    LaunchCommand command;
    if (!FindLaunchCommand(&command))
        return;
    SetCurrentDirectoryW(Wide(g_setup.installDir));
    // A failed start is not reported: the installation itself is complete.
    ShellExecuteW(dialog, nullptr, Wide(command.path),
                  command.hasArguments ? Wide(command.arguments) : nullptr,
                  Wide(g_setup.installDir), SW_SHOW);
}

INT_PTR CALLBACK CompleteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        CenterInWorkArea(dialog);
        // Offer the start only when there is something that can be started.
        LaunchCommand command;
        if (FindLaunchCommand(&command))
            CheckDlgButton(dialog, IDC_RUN_APP, BST_CHECKED);
        else
            ShowWindow(GetDlgItem(dialog, IDC_RUN_APP), SW_HIDE);
        return TRUE;
    }
    case WM_COMMAND: {
        WORD id = LOWORD(wParam);
        if (id != IDOK && id != IDCANCEL)
            return FALSE;
        if (IsDlgButtonChecked(dialog, IDC_RUN_APP))
            StartApplication(dialog);
        EndDialog(dialog, id);
        return TRUE;
    }
    }
    return FALSE;
}
