// The demo's uninstaller. tEvo Setup copies it into the Windows folder as
// tEvoUninstall.exe and registers it with the uninstall log's path as its
// argument. This stand-in removes nothing: it shows the command line it was
// started with, so a person can see what Windows would hand a real one.
#include <windows.h>
#include <stdio.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    char text[1024];
    snprintf(text, sizeof text,
             "This is the tEvo Demo's uninstaller. It removes nothing.\n\n"
             "It was started with this command line:\n%s",
             commandLine[0] ? commandLine : "(none)");
    MessageBoxA(NULL, text, "tEvo Demo Uninstaller", MB_OK | MB_ICONINFORMATION);
    return 0;
}
