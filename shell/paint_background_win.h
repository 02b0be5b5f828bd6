#pragma once
#include <windows.h>

// Paints the whole client area of the background window (WM_PAINT).
void PaintBackground(HWND window);
