// paint-probe: asks the real GDI under Wine what the background picture's
// fonts are and measure, so the screenshot tests can check exact places.
//
//   paint-probe fonts SX                  per font: requested face, the family
//                                         the mapper chose, its cell height
//   paint-probe layout SX RIGHT BOTTOM    word-mark rectangles for a client
//                                         area (0, 0, RIGHT + margin, BOTTOM)
//   paint-probe title SX TEXT             width and height DT_CALCRECT gives
//                                         TEXT in the title's font
//   paint-probe face NAME CHARSET         the family chosen for one request
//   paint-probe window X Y W H TITLE      a popup "paint-probe" painted by
//                                         PaintBackground with that title
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell/paint_background_win.h"
#include "shell/setup_state_win.h"

namespace {

void PrintFont(HDC dc, const char* role, HFONT font)
{
    if (!font) {
        printf("%s none\n", role);
        return;
    }
    HGDIOBJ previous = SelectObject(dc, font);
    char face[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof face, face);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    char family[256] = "?";
    UINT size = GetOutlineTextMetricsA(dc, 0, NULL);
    if (size) {
        OUTLINETEXTMETRICA* otm = (OUTLINETEXTMETRICA*)malloc(size);
        if (GetOutlineTextMetricsA(dc, size, otm))
            snprintf(family, sizeof family, "%s", (const char*)otm + (size_t)otm->otmpFamilyName);
        free(otm);
    }
    // Which of the word mark's letters the font really has a glyph for.
    WORD glyphs[4];
    char present[5] = "????";
    if (GetGlyphIndicesA(dc, "tEvo", 4, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == 4) {
        for (int i = 0; i < 4; ++i)
            present[i] = glyphs[i] == 0xFFFF ? '-' : "tEvo"[i];
    }
    LOGFONTA asked;
    GetObjectA(font, sizeof asked, &asked);
    printf("%s asked=%ld askedcharset=%d askedface=%s face=%s family=%s charset=%d height=%ld "
           "internal=%ld glyphs=%s\n",
           role, asked.lfHeight, asked.lfCharSet, asked.lfFaceName, face, family,
           GetTextCharset(dc), tm.tmHeight, tm.tmInternalLeading, present);
    SelectObject(dc, previous);
}

void PrintRect(const char* name, const PaintRect& r)
{
    printf("%s %d %d %d %d\n", name, r.left, r.top, r.right, r.bottom);
}

LRESULT CALLBACK ProbeWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PaintBackground(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int ShowWindowPainted(int x, int y, int w, int h, const char* title)
{
    snprintf(g_setup.title, sizeof g_setup.title, "%s", title);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ProbeWndProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "paintProbe";
    RegisterClassA(&wc);
    if (!CreateWindowExA(0, "paintProbe", "paint-probe", WS_POPUP | WS_VISIBLE, x, y, w, h, NULL,
                         NULL, wc.hInstance, NULL))
        return 1;
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "fonts") == 0) {
        HDC dc = GetDC(NULL);
        PaintFonts fonts = CreatePaintFonts(atoi(argv[2]));
        PrintFont(dc, "base", fonts.base);
        PrintFont(dc, "large", fonts.large);
        PrintFont(dc, "symbol", fonts.symbol);
        fonts.Delete();
        ReleaseDC(NULL, dc);
        return 0;
    }
    if (argc == 5 && strcmp(argv[1], "layout") == 0) {
        HDC dc = GetDC(NULL);
        PaintFonts fonts = CreatePaintFonts(atoi(argv[2]));
        FontSelection selection = {dc, NULL};
        RECT area = {0, 0, atoi(argv[3]), atoi(argv[4])};
        const WordMarkLayout m = MeasureWordMark(selection, fonts, area);
        selection.Restore();
        fonts.Delete();
        ReleaseDC(NULL, dc);
        printf("tallest %d\noverlap %d\n", m.tallest, m.overlap);
        PrintRect("first", m.first);
        PrintRect("second", m.second);
        PrintRect("lastTwo", m.lastTwo);
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "title") == 0) {
        HDC dc = GetDC(NULL);
        PaintFonts fonts = CreatePaintFonts(atoi(argv[2]));
        FontSelection selection = {dc, NULL};
        RECT r = {0, 0, 0, 0};
        if (selection.Use(fonts.base))
            DrawTextA(dc, argv[3], -1, &r, DT_CALCRECT | DT_SINGLELINE);
        selection.Restore();
        fonts.Delete();
        ReleaseDC(NULL, dc);
        printf("%ld %ld\n", r.right - r.left, r.bottom - r.top);
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "face") == 0) {
        LOGFONTA lf = {};
        lf.lfHeight = -40;
        lf.lfCharSet = (BYTE)atoi(argv[3]);
        snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", argv[2]);
        HDC dc = GetDC(NULL);
        HFONT font = CreateFontIndirectA(&lf);
        PrintFont(dc, "face", font);
        DeleteObject(font);
        ReleaseDC(NULL, dc);
        return 0;
    }
    if (argc == 7 && strcmp(argv[1], "window") == 0)
        return ShowWindowPainted(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]),
                                 argv[6]);
    fprintf(stderr, "usage: paint-probe fonts SX | layout SX RIGHT BOTTOM | title SX TEXT | "
                    "face NAME CHARSET | "
                    "window X Y W H TITLE\n");
    return 2;
}
