#pragma once
#include <windows.h>
#include <stdint.h>

#include "install/extract_files.h"

// The question a Cancel in the install step asks before the setup ends.
const char* const CANCEL_QUESTION_CAPTION = "Stop Installation";
const char* const CANCEL_QUESTION_TEXT =
    "Stop the installation after this file? What is installed so far stays listed for removal.";

// Shows the install step's window over `owner`, for `total` bytes to write,
// and answers the progress that updates it (null when it could not be
// shown: the install then goes on without it).
const ExtractProgress* OpenProgressWindow(HWND owner, uint64_t total);
void CloseProgressWindow();
// While the window is open: asks to cancel after the current file, as its
// button does, and answers true.
bool AskToCancelInstall();
