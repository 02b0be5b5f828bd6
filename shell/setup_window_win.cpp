#include "shell/setup_window_win.h"

#include "install/extract_files.h"
#include "install/install_step_win.h"
#include "install/uninstall_log.h"
#include "package/package_checksum.h"
#include "package/setup_features.h"
#include "resources/resource_ids.h"
#include "shared/wide_text_win.h"
#include "shell/paint_background_win.h"
#include "shell/progress_window_win.h"
#include "shell/setup_dialogs_win.h"
#include "shell/setup_messages_win.h"
#include "shell/setup_state_win.h"

const char SETUP_CLASS_NAME[] = "tEvoSetup";

bool RegisterSetupClass()
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = SetupWndProc;
    wc.hInstance = g_setup.instance;
    wc.hIcon = LoadIconA(g_setup.instance, MAKEINTRESOURCEA(IDI_SETUP));
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_NO);
    wc.lpszClassName = SETUP_CLASS_NAME;
    return RegisterClassA(&wc) != 0;
}

HWND CreateSetupWindow()
{
    RECT area = {0, 0, 0, 0};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return CreateWindowExA(WS_EX_APPWINDOW, SETUP_CLASS_NAME, "Setup", WS_POPUP | WS_VISIBLE,
                           area.left, area.top, area.right - area.left, area.bottom - area.top,
                           nullptr, nullptr, g_setup.instance, nullptr);
}

// Runs a step dialog and posts the `next` step when it ended with IDOK
// (accepted, confirmed). Declined, cancelled, a dialog that could not be
// shown, or the last step (no next): the setup ends.
static void RunStep(HWND window, int templateId, DLGPROC proc, UINT next)
{
    // Wide dialogs: their fields hold any name, whatever the system's code page.
    if (DialogBoxParamW(g_setup.instance, MAKEINTRESOURCEW(templateId), window, proc, 0) == IDOK &&
        next)
        PostMessageA(window, next, 0, 0);
    else
        DestroyWindow(window);
}

// Runs the install step over the setup state; after a failure the user is
// told why (not under /S: no window).
// A package in the streamed form shows its progress while files are
// written; other packages expand everything before the first window, so
// their install step only writes, and shows no progress.
static InstallOutcome RunInstall(HWND window)
{
    const ExtractProgress* progress =
        window && IsStreamedPackage(g_setup.root)
            ? OpenProgressWindow(window, InstalledBytes(g_setup.root))
            : nullptr;
    const InstallRequest request = {&g_setup.root,      g_setup.reader, g_setup.script,
                                    g_setup.installDir, g_setup.title,  g_setup.features,
                                    progress};
    char failure[MESSAGE_SIZE];
    const InstallOutcome outcome = RunInstallStep(request, failure, sizeof failure);
    CloseProgressWindow();
    g_setup.exitCode = outcome == INSTALL_DONE        ? SETUP_EXIT_INSTALLED
                       : outcome == INSTALL_CANCELLED ? SETUP_EXIT_CANCELLED
                                                      : SETUP_EXIT_FAILED;
    if (outcome == INSTALL_WRITE_FAILED && window)
        ShowMessageBox(window, failure, nullptr, MB_OK);
    if (outcome == INSTALL_UNUSABLE && window)
        ShowMessageBox(window, failure, "Setup", MB_OK | MB_ICONERROR);
    return outcome;
}

int RunQuietInstall()
{
    char typed[INSTALL_DIR_SIZE];
    ProposeInstallDir(typed, sizeof typed);
    if (!ConfirmInstallDir(nullptr, typed))
        return SETUP_EXIT_FAILED;
    RunInstall(nullptr);
    UninstallLog::Close();
    return g_setup.exitCode;
}

// The step sequence: licence, install directory, installation, completion.
// Each step posts its successor only once it has finished, so steps never
// nest; a write failure leads back to the directory step.
LRESULT CALLBACK SetupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        PostMessageA(window, WM_SETUP_LICENSE, 0, 0);
        return 0;
    case WM_CLOSE:
        // Closed while files are written (Alt+F4, or from outside): that
        // asks to cancel after the file, since closing would end the log
        // with files still to come.
        if (AskToCancelInstall())
            return 0;
        break;
    case WM_DESTROY:
        UninstallLog::Close();
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        PaintBackground(window);
        return 0;
    case WM_SETUP_LICENSE:
        RunStep(window, IDD_LICENSE, LicenseDlgProc, WM_SETUP_DIRECTORY);
        return 0;
    case WM_SETUP_DIRECTORY:
        RunStep(window,
                g_setup.features & FEATURE_CHOOSE_DIRECTORY ? IDD_CHOOSE_DIR : IDD_INSTALL_DIR,
                InstallDirDlgProc, WM_SETUP_INSTALL);
        return 0;
    case WM_SETUP_INSTALL:
        // After a write failure the directory step comes back; a package
        // that turned out unusable ends the setup.
        switch (RunInstall(window)) {
        case INSTALL_DONE:
            PostMessageA(window, WM_SETUP_COMPLETE, 0, 0);
            break;
        case INSTALL_WRITE_FAILED:
            PostMessageA(window, WM_SETUP_DIRECTORY, 0, 0);
            break;
        case INSTALL_UNUSABLE:
        case INSTALL_CANCELLED:
            DestroyWindow(window);
            break;
        }
        return 0;
    case WM_SETUP_COMPLETE:
        RunStep(window, IDD_COMPLETE, CompleteDlgProc, 0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
