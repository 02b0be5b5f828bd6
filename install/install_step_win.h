#pragma once
#include <windows.h>

// Runs the install step for the background window; posts WM_SETUP_COMPLETE
// when every file was written, or WM_SETUP_DIRECTORY after a write failure.
void RunInstallStep(HWND window);
