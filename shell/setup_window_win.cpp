#include "shell/setup_window_win.h"

#include "install/install_step_win.h"
#include "install/uninstall_log.h"
#include "resources/resource_ids.h"
#include "shell/paint_background_win.h"
#include "shell/setup_dialogs_win.h"
#include "shell/setup_messages_win.h"
#include "shell/setup_state.h"

const char SETUP_CLASS_NAME[] = "tEvoSetup";

bool RegisterSetupClass()
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = SetupWndProc;
    wc.hInstance = (HINSTANCE)g_setup.instance;
    wc.hIcon = LoadIconA((HINSTANCE)g_setup.instance, MAKEINTRESOURCEA(IDI_SETUP));
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_NO);
    wc.lpszClassName = SETUP_CLASS_NAME;
    return RegisterClassA(&wc) != 0;
}

HWND CreateSetupWindow()
{
    RECT area = {0, 0, 0, 0};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return CreateWindowExA(WS_EX_APPWINDOW, SETUP_CLASS_NAME, "Setup", WS_POPUP | WS_VISIBLE,
                           area.left, area.top, area.right - area.left,
                           area.bottom - area.top, nullptr, nullptr,
                           (HINSTANCE)g_setup.instance, nullptr);
}

static INT_PTR RunDialog(HWND owner, int templateId, DLGPROC proc)
{
    return DialogBoxParamA((HINSTANCE)g_setup.instance, MAKEINTRESOURCEA(templateId), owner,
                           proc, 0);
}

// Runs a step dialog; IDOK leads to `next`, anything else (declined,
// cancelled, or a dialog that could not be shown) ends the run.
static void RunStepDialog(HWND window, int templateId, DLGPROC proc, UINT next)
{
    if (RunDialog(window, templateId, proc) == IDOK)
        PostMessageA(window, next, 0, 0);
    else
        DestroyWindow(window);
}

LRESULT CALLBACK SetupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        PostMessageA(window, WM_SETUP_LICENSE, 0, 0);
        return 0;
    case WM_DESTROY:
        UninstallLog::Close();
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        PaintBackground(window);
        return 0;
    case WM_SETUP_LICENSE:
        RunStepDialog(window, IDD_LICENSE, LicenseDlgProc, WM_SETUP_DIRECTORY);
        return 0;
    case WM_SETUP_DIRECTORY:
        RunStepDialog(window, IDD_INSTALL_DIR, InstallDirDlgProc, WM_SETUP_INSTALL);
        return 0;
    case WM_SETUP_INSTALL:
        RunInstallStep(window);
        return 0;
    case WM_SETUP_COMPLETE:
        RunDialog(window, IDD_COMPLETE, CompleteDlgProc);
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
