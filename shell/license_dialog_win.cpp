#include <stdlib.h>
#include <string.h>

#include "resources/resource_ids.h"
#include "shared/wide_text_win.h"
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
    // No byte of the text makes more than one wide character.
    wchar_t* text = (wchar_t*)malloc(((size_t)size + 1) * sizeof(wchar_t));
    if (!text)
        return false;
    WidenInto((const char*)licence->Data(), (int)size, text, (int)size + 1);
    SetDlgItemTextW(dialog, IDC_TEXT, text);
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
