#pragma once
#include <stdint.h>

#include "install/extract_files.h"
#include "script/setup_script.h"

struct PackageNode;
struct PackageReader;

// What the install step works from: the loaded package, its setup script,
// the confirmed install directory (its log already opened) and the title
// that names the Uninstall entry.
struct InstallRequest {
    const PackageNode* root;
    const PackageReader* reader;  // its bytes: the streamed form's files expand from them
    ScriptView script;
    const char* installDir;
    const char* title;
    uint32_t features;  // FEATURE_ bits of the package (package/setup_features.h)
    const ExtractProgress* progress;  // what the window shows while files are written; may be null
};

enum InstallOutcome {
    INSTALL_DONE,
    INSTALL_WRITE_FAILED,  // the user may choose another folder and try again
    INSTALL_UNUSABLE,      // a stored file did not expand, or no memory for the window: the end
    // The user stopped it between two files: what was written stays, named
    // in the log, under the Uninstall entry that a new product gets before
    // its first file (an upgrade keeps the installed version's).
    INSTALL_CANCELLED,
};

// Registers the uninstaller, writes every file, makes the shortcuts and
// completes the log. Unless done, `failureMessage` holds the text to show
// the user; whatever was written stays named in the log.
InstallOutcome RunInstallStep(const InstallRequest& request, char* failureMessage,
                              uint32_t failureMessageSize);
