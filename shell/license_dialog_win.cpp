#include <stdlib.h>
#include <string.h>

#include "resources/resource_ids.h"
#include "shell/setup_dialogs_win.h"
#include "shell/setup_state_win.h"

// Shows the licence text; false when there is none or it cannot be shown,
// which counts as declined: nobody can accept what they cannot read.
static bool ShowLicenseText(HWND dialog)
{
    const PackageNode* licence = g_setup.root.FirstChild(NODE_LICENSE);
    if (!licence)
        return false;
    uint32_t size = licence->Size();
    if (size == UINT32_MAX)
        return false;
    char* text = (char*)malloc((size_t)size + 1);
    if (!text)
        return false;
    if (size)
        memcpy(text, licence->Data(), size);
    text[size] = '\0';
    SetDlgItemTextA(dialog, IDC_TEXT, text);
    free(text);
    return true;
}

INT_PTR CALLBACK LicenseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        CenterInWorkArea(dialog);
        if (!ShowLicenseText(dialog))
            EndDialog(dialog, IDCANCEL);
        return TRUE;  // focus to the first tab stop, "&Yes"
    case WM_COMMAND: {
        WORD id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dialog, id);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}
