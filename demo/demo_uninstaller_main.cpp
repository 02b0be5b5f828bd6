// The demo's uninstaller. tEvo Setup copies it into the Windows folder as
// tEvoUninstall.exe and registers it with the uninstall log's path as its
// argument. This stand-in removes nothing: it shows the command line it was
// started with, so a person can see what Windows would hand a real one.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    // wsprintfA writes at most 1024 bytes: keep the command line short.
    char shown[800], text[1024];
    lstrcpynA(shown, commandLine[0] ? commandLine : "(none)", sizeof shown);
    wsprintfA(text,
              "This is the tEvo Demo's uninstaller. It removes nothing.\n\n"
              "It was started with this command line:\n%s",
              shown);
    MessageBoxA(NULL, text, "tEvo Demo Uninstaller", MB_OK | MB_ICONINFORMATION);
    return 0;
}
