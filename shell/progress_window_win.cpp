#include "shell/progress_window_win.h"

#include <commctrl.h>

#include "resources/resource_ids.h"
#include "shared/wide_text_win.h"
#include "shell/setup_dialogs_win.h"
#include "shell/setup_state_win.h"

// The install step works on the window's own thread, in slices: after each
// piece it writes (at most a chunk of 1 MiB), the window's messages are
// handled, so it repaints, moves and hears the Cancel button while files
// are written. A cancel takes effect between two files, once confirmed.
namespace {

// The bar counts bytes shifted right until the total is at most this many
// steps: no division, and the bar moves in steps of at most 1/5000.
const uint64_t PROGRESS_STEPS = 10000;

struct ProgressWindow {
    HWND dialog = nullptr;
    uint64_t done = 0;
    uint32_t shift = 0;  // bytes to steps
    uint32_t shown = 0;  // the bar's position, in steps
    bool cancelAsked = false;
};
ProgressWindow g_progress;

void HandleMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int)msg.wParam);  // for the loop that ends the setup
            return;
        }
        if (!IsDialogMessageA(g_progress.dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        CenterInWorkArea(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL)
            return FALSE;
        g_progress.cancelAsked = true;
        return TRUE;
    }
    return FALSE;
}

void FileStarting(void*, const char* path)
{
    SetItemText(g_progress.dialog, IDC_FILE, path);
    HandleMessages();
}

void BytesWritten(void*, uint32_t n)
{
    g_progress.done += n;
    const uint32_t position = (uint32_t)(g_progress.done >> g_progress.shift);
    if (position != g_progress.shown) {
        g_progress.shown = position;
        SendDlgItemMessageA(g_progress.dialog, IDC_PROGRESS, PBM_SETPOS, position, 0);
    }
    HandleMessages();
}

bool StopAfterFile(void*)
{
    HandleMessages();
    if (!g_progress.cancelAsked)
        return false;
    g_progress.cancelAsked = false;
    return MessageBoxA(g_progress.dialog, CANCEL_QUESTION_TEXT, CANCEL_QUESTION_CAPTION,
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

const ExtractProgress kProgress = {nullptr, FileStarting, BytesWritten, StopAfterFile};

}  // namespace

const ExtractProgress* OpenProgressWindow(HWND owner, uint64_t total)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    g_progress = ProgressWindow();
    while ((total >> g_progress.shift) > PROGRESS_STEPS)
        ++g_progress.shift;
    g_progress.dialog = CreateDialogParamW(g_setup.instance, MAKEINTRESOURCEW(IDD_PROGRESS), owner,
                                           ProgressDlgProc, 0);
    if (!g_progress.dialog)
        return nullptr;  // the install goes on without it: the window only reports
    // An empty install shows a full bar.
    const uint32_t steps = (uint32_t)(total >> g_progress.shift);
    SendDlgItemMessageA(g_progress.dialog, IDC_PROGRESS, PBM_SETRANGE32, 0, steps ? steps : 1);
    if (!steps)
        SendDlgItemMessageA(g_progress.dialog, IDC_PROGRESS, PBM_SETPOS, 1, 0);
    ShowWindow(g_progress.dialog, SW_SHOW);
    UpdateWindow(g_progress.dialog);
    return &kProgress;
}

bool AskToCancelInstall()
{
    if (!g_progress.dialog)
        return false;
    g_progress.cancelAsked = true;
    return true;
}

void CloseProgressWindow()
{
    if (g_progress.dialog)
        DestroyWindow(g_progress.dialog);
    g_progress.dialog = nullptr;
}
