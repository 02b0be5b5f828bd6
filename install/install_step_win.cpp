#include "install/install_step_win.h"
#include "shell/setup_messages_win.h"

// Placeholder until the real install step lands: goes straight on to completion.
void RunInstallStep(HWND window)
{
    PostMessageA(window, WM_SETUP_COMPLETE, 0, 0);
}
