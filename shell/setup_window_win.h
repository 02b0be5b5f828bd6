#pragma once
#include <windows.h>

// The background window that covers the work area and drives the steps.
extern const char SETUP_CLASS_NAME[];

// Registers the "tEvoSetup" class; false when it could not be registered.
bool RegisterSetupClass();
LRESULT CALLBACK SetupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Creates the background window over the work area; null on failure.
HWND CreateSetupWindow();
