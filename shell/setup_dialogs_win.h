#pragma once
#include <windows.h>
#include <stdint.h>

// The step dialogs, run modally by the background window. Each ends with the
// id of the button that closed it; IDOK means accepted or confirmed.
INT_PTR CALLBACK LicenseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InstallDirDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CompleteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Centres a window in the desktop work area; every dialog calls it first.
void CenterInWorkArea(HWND window);

// The folder the directory step proposes: the "/D=" folder, or the program
// files folder, "tEvo" and the application name.
void ProposeInstallDir(char* path, uint32_t size);

// Makes the typed directory the install directory: resolves it, creates its
// folder chain, opens the log. False when it cannot be used; the dialog
// (null under /S: nothing is shown) then tells the user why.
bool ConfirmInstallDir(HWND dialog, const char* typed);
