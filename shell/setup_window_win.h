#pragma once
#include <windows.h>

// The background window that covers the work area and drives the steps.
extern const char SETUP_CLASS_NAME[];

// Registers the "tEvoSetup" class; false when it could not be registered.
bool RegisterSetupClass();
LRESULT CALLBACK SetupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Creates the background window over the work area; null on failure.
HWND CreateSetupWindow();

// "/S": installs into the proposed folder (or the "/D=" folder) without any
// window or message, as a person confirming every step would. Answers the
// exit code: SETUP_EXIT_INSTALLED or SETUP_EXIT_FAILED.
int RunQuietInstall();
