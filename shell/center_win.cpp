/*
 * Moves a window to the middle of the desktop area that the taskbar leaves free, keeping its size.
 */
#include "shell/setup_dialogs_win.h"

void CenterInWorkArea(HWND window)
{
    RECT rect = {0, 0, 0, 0};
    RECT area = {0, 0, 0, 0};
    GetWindowRect(window, &rect);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // Halves taken separately, each truncated toward zero.
    int x = area.left + (area.right - area.left) / 2 - width / 2;
    // A window taller than the area starts above it: 600 and 700 give -50.
    int y = area.top + (area.bottom - area.top) / 2 - height / 2;
    MoveWindow(window, x, y, width, height, TRUE);
}
