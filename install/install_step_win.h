#pragma once
#include <stdint.h>

#include "script/setup_script.h"

struct PackageNode;

// What the install step works from: the loaded package, its setup script,
// the confirmed install directory (its log already opened) and the title
// that names the Uninstall entry.
struct InstallRequest {
    const PackageNode* root;
    ScriptView script;
    const char* installDir;
    const char* title;
    uint32_t features;  // FEATURE_ bits of the package (package/setup_features.h)
};

// Registers the uninstaller, writes every file, makes the shortcuts and
// completes the log. True when every file was written; false after a write
// failure, with the text to show the user in `failureMessage`.
bool RunInstallStep(const InstallRequest& request, char* failureMessage,
                    uint32_t failureMessageSize);
