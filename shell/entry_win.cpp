#include <windows.h>

#include "shell/setup_state_win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

// The process starts here instead of in the C runtime's start-up code, which
// would bring a third of the installer's size for things it never uses (TLS
// callbacks, pseudo-relocations, exception frames, argument parsing). The C
// library itself needs no start-up: it lives in msvcrt.dll, which sets itself
// up when it is loaded. g_setup is constant-initialised, so it is ready here.
// Only the linker calls it: it stays visible in the program compiled whole.
extern "C" __attribute__((force_align_arg_pointer, externally_visible)) void __stdcall TevoEntry()
{
    int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWDEFAULT);
    g_setup.root.Reset();  // the package tree lives until the process ends
    ExitProcess((UINT)exitCode);
}
