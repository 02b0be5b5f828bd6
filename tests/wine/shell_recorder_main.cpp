// shell-recorder: a stand-in for the installed application. It writes its
// command line and current directory to recorder.txt beside itself, so a
// test can see what the setup's completion dialog started and how.
#include <windows.h>
#include <stdio.h>
#include <string.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return 1;
    char* slash = strrchr(path, '\\');
    if (!slash || (size_t)(slash - path) + sizeof "\\recorder.txt" > sizeof path)
        return 1;
    strcpy(slash, "\\recorder.txt");
    char cwd[MAX_PATH];
    if (!GetCurrentDirectoryA(sizeof cwd, cwd))
        return 1;
    FILE* out = fopen(path, "wb");
    if (!out)
        return 1;
    fprintf(out, "cmdline=%s\ncwd=%s\n", GetCommandLineA(), cwd);
    return fclose(out) == 0 ? 0 : 1;
}
