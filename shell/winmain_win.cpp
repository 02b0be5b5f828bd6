#include <windows.h>

#include "script/script_keys.h"
#include "script/setup_script.h"
#include "shell/package_check.h"
#include "shell/setup_state_win.h"
#include "shell/setup_window_win.h"
#include "install/fixed_text.h"
#include "resources/resource_ids.h"

// Exit code of a run that could not start: a damaged installer, or no window.
static const int EXIT_CANNOT_RUN = 1;

// The package bytes embedded as resource 101 of type "bin"; null when absent.
static const void* FindPackageResource(uint32_t* length)
{
    HMODULE module = g_setup.instance;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_PACKAGE), "bin");
    if (!found)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded)
        return nullptr;
    *length = SizeofResource(module, found);
    return LockResource(loaded);
}

static void SetScriptView()
{
    const PackageNode* script = g_setup.root.FirstChild(NODE_SCRIPT);
    g_setup.script.text = (const char*)script->Data();
    g_setup.script.length = script->Size();
}

// Application name and title; a value longer than its field is cut to fit.
static void ReadNames()
{
    CopyText(g_setup.appName, sizeof g_setup.appName, "Unknown");
    FindScriptValue(g_setup.script, SCRIPT_KEY_APPNAME, g_setup.appName, sizeof g_setup.appName,
                    0, nullptr);
    if (!FindScriptValue(g_setup.script, SCRIPT_KEY_TITLE, g_setup.title, sizeof g_setup.title, 0,
                         nullptr))
        CopyText(g_setup.title, sizeof g_setup.title, g_setup.appName);
}

static int RunMessageLoop()
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

static int RunSetup(PackageReader& reader)
{
    if (!RegisterSetupClass())
        return EXIT_CANNOT_RUN;
    uint32_t length = 0;
    const void* bytes = FindPackageResource(&length);
    bool outOfMemory = false;
    if (!LoadSetupPackage(reader, g_setup.root, bytes, length, &outOfMemory)) {
        // Nothing of a damaged package may be installed. A package that only
        // did not fit in memory is not damaged, and the user is told so.
        MessageBoxA(nullptr,
                    outOfMemory ? "There is not enough memory to unpack this installation."
                                : "The installer is damaged and cannot continue.",
                    "Setup", MB_OK | MB_ICONERROR);
        return EXIT_CANNOT_RUN;
    }
    SetScriptView();
    ReadNames();
    if (!CreateSetupWindow())
        return EXIT_CANNOT_RUN;
    return RunMessageLoop();
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    g_setup.instance = instance;
    CoInitialize(nullptr);  // the shortcut writer needs COM later
    PackageReader reader;
    int exitCode = RunSetup(reader);
    CoUninitialize();
    reader.Close();
    return exitCode;
}
