#include <windows.h>

#include "script/script_keys.h"
#include "script/setup_script.h"
#include "package/package_checksum.h"
#include "package/setup_features.h"
#include "shell/package_check.h"
#include "shell/setup_command_line.h"
#include "shell/setup_state_win.h"
#include "shell/setup_window_win.h"
#include "install/extract_files.h"
#include "install/fixed_text.h"
#include "resources/resource_ids.h"
#include "shared/package_locator.h"
#include "shared/text_code_page.h"
#include "shared/wide_text_win.h"
#include "shell/recode_texts_win.h"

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

// The setup's own file, where a package in the streamed form lies after the image.
struct OwnFile {
    HANDLE handle;
    uint64_t start;      // the package's first byte
    OVERLAPPED place;    // where a read starts; the handle is synchronous
};
static OwnFile g_ownFile;

static bool TEVO_CALLBACK ReadOwnFile(void* source, uint32_t at, void* to, uint32_t n)
{
    OwnFile& own = *(OwnFile*)source;
    const uint64_t where = own.start + at;
    own.place.Offset = (DWORD)where;
    own.place.OffsetHigh = (DWORD)(where >> 32);
    DWORD got;
    return ReadFile(own.handle, to, n, &got, &own.place) && got == n;
}

// Opens the reader on the package the locator points to; leaves it closed
// (the package then counts as damaged) when the file cannot be opened.
static void OpenPackageAfterImage(PackageReader& reader, const PackageLocator& locator)
{
    wchar_t path[1024];
    // A path cut to fit is no path (an empty one opens nothing either).
    if (GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]) >= sizeof path / sizeof path[0])
        return;
    g_ownFile.handle =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    g_ownFile.start = locator.offset;
    if (g_ownFile.handle != INVALID_HANDLE_VALUE)
        reader.OpenSource(ReadOwnFile, &g_ownFile, locator.size);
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
    CopyText(g_setup.appName, sizeof g_setup.appName, DEFAULT_APPNAME);
    FindScriptValue(g_setup.script, SCRIPT_KEY_APPNAME, g_setup.appName, sizeof g_setup.appName,
                    0, nullptr);
    if (!FindScriptValue(g_setup.script, SCRIPT_KEY_TITLE, g_setup.title, sizeof g_setup.title, 0,
                         nullptr))
        CopyText(g_setup.title, sizeof g_setup.title, g_setup.appName);
}

static void RunMessageLoop()
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A package that names its texts' code page is read in it: the setup then
// works in UTF-8 throughout (the texts of an ANSI code page turned into it
// once), and writes the Unicode form of the log. Other packages keep the
// system's code page. False when memory runs out.
static bool ChooseTextCodePage()
{
    const uint32_t recorded = PackageTextCodePage(g_setup.root);
    if (!recorded)
        return true;
    g_textCodePage = CODE_PAGE_UTF8;
    return recorded == CODE_PAGE_UTF8 || RecodeTextsToUtf8(g_setup.root, recorded);
}

// The package's feature node decides whether the command line counts: a
// package without it (another tool's, or --classic) takes none, so that it
// installs the same whoever starts it with what.
static SetupCommandLine ReadCommandLine()
{
    g_setup.features = ReadSetupFeatures(g_setup.root);
    if (g_setup.features & FEATURE_COMMAND_LINE)
        return ParseSetupCommandLine(CommandLineText());
    return SetupCommandLine();
}

static int RunSetup(PackageReader& reader)
{
    if (!RegisterSetupClass())
        return SETUP_EXIT_FAILED;
    uint32_t length = 0;
    const void* bytes = FindPackageResource(&length);
    PackageLocator locator;
    if (ReadPackageLocator(bytes, length, &locator))
        OpenPackageAfterImage(reader, locator);
    bool outOfMemory = false;
    bool loaded = LoadSetupPackage(reader, g_setup.root, bytes, length, &outOfMemory);
    if (loaded && !ChooseTextCodePage())
        loaded = false, outOfMemory = true;
    if (!loaded) {
        // Nothing of a damaged package may be installed. A package that only
        // did not fit in memory is not damaged, and the user is told so;
        // under /S (as far as the nodes read say it counts) nobody is.
        if (ReadCommandLine().silent)
            return SETUP_EXIT_FAILED;
        MessageBoxA(nullptr,
                    outOfMemory ? NOT_ENOUGH_MEMORY_TEXT : INSTALLER_DAMAGED_TEXT,
                    "Setup", MB_OK | MB_ICONERROR);
        return SETUP_EXIT_FAILED;
    }
    g_setup.reader = &reader;
    SetScriptView();
    ReadNames();
    const SetupCommandLine args = ReadCommandLine();
    // Under /S nobody is there to read the usage or answer a question about
    // an argument: the exit code says it all. By hand, /? shows the usage
    // and an argument not understood is passed over.
    if (args.silent && (args.usage || args.unknown))
        return SETUP_EXIT_USAGE;
    if (args.usage) {
        MessageBoxA(nullptr, SETUP_USAGE_TEXT, "Setup", MB_OK);
        return SETUP_EXIT_USAGE;
    }
    // A "/D=" folder too long for its field is never cut: it would name another folder.
    if (args.folder &&
        !CopyTextPart(g_givenDir, sizeof g_givenDir, args.folder, args.folderLength)) {
        g_givenDir[0] = 0;
        if (args.silent)
            return SETUP_EXIT_FAILED;
    }
    if (args.silent)
        return RunQuietInstall();
    if (!CreateSetupWindow())
        return SETUP_EXIT_FAILED;
    RunMessageLoop();
    return g_setup.features & FEATURE_EXIT_CODES ? g_setup.exitCode : 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    g_setup.instance = instance;
    g_setup.exitCode = SETUP_EXIT_CANCELLED;
    CoInitialize(nullptr);  // the shortcut writer needs COM later
    PackageReader reader;
    int exitCode = RunSetup(reader);
    CoUninitialize();
    reader.Close();
    return exitCode;
}
