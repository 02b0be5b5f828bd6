#pragma once
#include <stdint.h>

#include "shared/uninstall_plan.h"

// The texts of the uninstaller's message boxes. Each is composed in a
// field of `size` bytes and never runs past it; a path that would not fit
// a line is shown cut, with "...", since it is only shown.

const uint32_t MESSAGE_CAPACITY = 8192;  // 20 listed paths with their notes, and the title
const uint32_t MAX_LISTED = 20;          // lines of what was left; then a count of the rest
extern const char UNINSTALL_CAPTION[];   // "tEvo Uninstall"

// "Remove <title> and all of its components?"
void ComposeQuestion(char* out, uint32_t size, const char* title);

// "<title> was removed." or the list of what is left, with a note on each.
void ComposeOutcome(char* out, uint32_t size, const UninstallPlan& plan, const char* title);

enum LogProblem {
    LOG_NOT_GIVEN,   // no argument
    LOG_MISSING,     // no such file
    LOG_UNREADABLE,  // cannot be opened or read, or its path is no full path
    LOG_NOT_A_LOG,   // its first line holds no record
    LOG_TOO_LARGE,   // more records than memory holds
};

// Says what is wrong with the log and names its path (null: none given).
void ComposeLogProblem(char* out, uint32_t size, LogProblem problem, const char* path);
