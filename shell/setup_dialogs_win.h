#pragma once
#include <windows.h>

// The step dialogs, run modally by the background window. Each ends with the
// id of the button that closed it; IDOK means accepted or confirmed.
INT_PTR CALLBACK LicenseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InstallDirDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CompleteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Centres a window in the desktop work area; every dialog calls it first.
void CenterInWorkArea(HWND window);
