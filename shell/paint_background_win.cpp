#include "shell/paint_background_win.h"

// Placeholder until the gradient painting lands: a plain blue area.
void PaintBackground(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r;
    GetClientRect(window, &r);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 192));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(window, &ps);
}
