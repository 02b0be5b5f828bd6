// tevo-demo.exe: the demo product that tEvo Setup installs. One window that
// says where it came from, shows its command line, and counts its starts in
// demo.ini beside itself (the file the setup script names with "del=", so
// that the uninstall log lists it although the setup never wrote it).
// Started with /readme it shows readme.txt from its folder instead.
#include <windows.h>

// Only Win32 calls and no C runtime I/O: the program stays a few KB, so the
// demo setup shows what the installer itself weighs.
static char g_text[4096];

// The folder this program runs from, with a trailing backslash.
static void ProgramFolder(char* folder, DWORD size)
{
    DWORD n = GetModuleFileNameA(NULL, folder, size);
    if (n == 0 || n >= size) {
        folder[0] = 0;
        return;
    }
    for (DWORD i = n; i > 0; --i) {
        if (folder[i - 1] == '\\') {
            folder[i] = 0;
            return;
        }
    }
}

// Up to size - 1 bytes of a file, then a zero byte; false when it cannot be read.
static bool ReadSmallFile(const char* path, char* buffer, DWORD size)
{
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD got = 0;
    BOOL ok = ReadFile(f, buffer, size - 1, &got, NULL);
    CloseHandle(f);
    buffer[ok ? got : 0] = 0;
    return ok != FALSE;
}

// Reads, bumps and writes back the start counter kept in demo.ini.
static unsigned CountStart(const char* folder)
{
    char path[MAX_PATH + 16];
    wsprintfA(path, "%sdemo.ini", folder);
    char text[64];
    unsigned starts = 0;
    if (ReadSmallFile(path, text, sizeof text) && lstrlenA(text) > 7) {
        for (const char* p = text + 7; *p >= '0' && *p <= '9' && starts < 100000000; ++p)
            starts = starts * 10 + (unsigned)(*p - '0');
    }
    ++starts;
    int length = wsprintfA(text, "starts=%u\r\n", starts);
    HANDLE f =
        CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f != INVALID_HANDLE_VALUE) {
        DWORD written;
        WriteFile(f, text, (DWORD)length, &written, NULL);
        CloseHandle(f);
    }
    return starts;
}

// The readme beside the program, cut to what the window can hold.
static void LoadReadme(const char* folder)
{
    char path[MAX_PATH + 16];
    wsprintfA(path, "%sreadme.txt", folder);
    if (!ReadSmallFile(path, g_text, sizeof g_text))
        wsprintfA(g_text, "readme.txt was not found in %s", folder);
}

static bool HasReadmeSwitch(const char* commandLine)
{
    static const char SWITCH[] = "/readme";
    for (const char* p = commandLine; *p; ++p) {
        int i = 0;
        while (SWITCH[i] && p[i] == SWITCH[i])
            ++i;
        if (!SWITCH[i])
            return true;
    }
    return false;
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
    if (HasReadmeSwitch(commandLine)) {
        caption = "tEvo Demo - Readme";
        LoadReadme(folder);
    } else {
        unsigned starts = CountStart(folder);
        // wsprintfA writes at most 1024 bytes: keep the command line short.
        char shown[400];
        lstrcpynA(shown, commandLine[0] ? commandLine : "(none)", sizeof shown);
        wsprintfA(g_text,
                  "tEvo Demo 1.0\r\n\r\n"
                  "This application was installed by tEvo Setup.\r\n\r\n"
                  "Installed in: %s\r\n"
                  "Command line: %s\r\n"
                  "Started %u time(s); the count is kept in demo.ini, which the "
                  "uninstall log lists through the setup script's \"del=\" line.\r\n\r\n"
                  "Press Escape or close the window to quit.",
                  folder, shown, starts);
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
