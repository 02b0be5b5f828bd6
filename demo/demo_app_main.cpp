// tevo-demo.exe: the demo product that tEvo Setup installs. One window that
// says where it came from, shows its command line, and counts its starts in
// demo.ini beside itself (the file the setup script names with "del=", so
// that the uninstall log lists it although the setup never wrote it).
// Started with /readme it shows readme.txt from its folder instead.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char g_text[4096];

// The folder this program runs from, with a trailing backslash.
static void ProgramFolder(char* folder, DWORD size)
{
    DWORD n = GetModuleFileNameA(NULL, folder, size);
    if (n == 0 || n >= size) {
        folder[0] = 0;
        return;
    }
    char* slash = strrchr(folder, '\\');
    if (slash)
        slash[1] = 0;
}

// Reads, bumps and writes back the start counter kept in demo.ini.
static unsigned CountStart(const char* folder)
{
    char path[MAX_PATH + 16];
    snprintf(path, sizeof path, "%sdemo.ini", folder);
    unsigned starts = 0;
    FILE* f = fopen(path, "r");
    if (f) {
        if (fscanf(f, "starts=%u", &starts) != 1)
            starts = 0;
        fclose(f);
    }
    ++starts;
    f = fopen(path, "w");
    if (f) {
        fprintf(f, "starts=%u\n", starts);
        fclose(f);
    }
    return starts;
}

// The readme beside the program, cut to what the window can hold.
static void LoadReadme(const char* folder)
{
    char path[MAX_PATH + 16];
    snprintf(path, sizeof path, "%sreadme.txt", folder);
    FILE* f = fopen(path, "rb");
    if (!f) {
        snprintf(g_text, sizeof g_text, "readme.txt was not found in %s", folder);
        return;
    }
    size_t n = fread(g_text, 1, sizeof g_text - 1, f);
    g_text[n] = 0;
    fclose(f);
}

static LRESULT CALLBACK DemoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        InflateRect(&r, -16, -16);
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, g_text, -1, &r, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    char folder[MAX_PATH];
    ProgramFolder(folder, sizeof folder);
    const char* caption = "tEvo Demo";
    if (strstr(commandLine, "/readme")) {
        caption = "tEvo Demo - Readme";
        LoadReadme(folder);
    } else {
        unsigned starts = CountStart(folder);
        snprintf(g_text, sizeof g_text,
                 "tEvo Demo 1.0\r\n\r\n"
                 "This application was installed by tEvo Setup.\r\n\r\n"
                 "Installed in: %s\r\n"
                 "Command line: %s\r\n"
                 "Started %u time(s); the count is kept in demo.ini, which the "
                 "uninstall log lists through the setup script's \"del=\" line.\r\n\r\n"
                 "Press Escape or close the window to quit.",
                 folder, commandLine[0] ? commandLine : "(none)", starts);
    }

    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DemoWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(NULL, (LPCSTR)IDI_APPLICATION);
    wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "tEvoDemo";
    if (!RegisterClassA(&wc))
        return 1;
    HWND window = CreateWindowExA(0, "tEvoDemo", caption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 520, 300, NULL, NULL, instance, NULL);
    if (!window)
        return 1;
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
