#pragma once
#include <windows.h>
#include <stdint.h>

#include "package/package_node.h"
#include "package/package_reader.h"
#include "script/script_keys.h"
#include "script/setup_script.h"

const uint32_t INSTALL_DIR_SIZE = 256;

// Exit codes of a setup whose package carries FEATURE_EXIT_CODES.
const int SETUP_EXIT_INSTALLED = 0;
// Damaged, out of memory, no window, a write failure given up on, no folder.
const int SETUP_EXIT_FAILED = 1;
const int SETUP_EXIT_CANCELLED = 2;  // the licence declined, the directory dialog cancelled

// The program-wide state of the shell: one instance that lives for the whole
// process. Start-up sets the instance, the package, the script view and the
// names; the directory step sets the install directory. The uninstall log
// keeps its own state (install/uninstall_log.h).
//
// The installer's entry point (TevoEntry) skips the C runtime's start-up, so
// no global destructor runs there: it frees the package tree itself once
// WinMain returns. Test programs with the ordinary start-up free it through
// the destructor.
// The package tree's root starts as all zeros rather than in the empty
// state (flags 1): the load empties it before anything reads it.
struct SetupRoot : PackageNode {
    constexpr SetupRoot() { flags = 0; }
};

struct SetupState {
    HINSTANCE instance = nullptr;
    SetupRoot root;
    const PackageReader* reader = nullptr;  // the package's bytes, which the root was loaded from
    ScriptView script;  // NODE_SCRIPT's data, not zero-terminated
    char appName[APPNAME_FIELD_SIZE] = "";  // "Unknown" unless the script names it
    char title[TITLE_FIELD_SIZE] = "";
    char installDir[INSTALL_DIR_SIZE] = "";
    uint32_t features = 0;  // the package's FEATURE_ bits (package/setup_features.h)
    // The exit code with FEATURE_EXIT_CODES: declined or cancelled (WinMain
    // sets it first) until a failure or the completed install says otherwise.
    int exitCode = 0;
};

extern SetupState g_setup;
// The folder "/D=" gave, proposed instead of the default; empty when none.
// Zero at start, so it takes no room in the program file.
extern char g_givenDir[INSTALL_DIR_SIZE];
