#pragma once
#include <stdint.h>

// Size of the launch path and arguments fields, terminator included.
const uint32_t LAUNCH_FIELD_SIZE = 256;

// What the completion dialog starts for the first "icon=" entry
// ("program[ arguments][,name]"): the program below the install directory,
// with its arguments and the install directory as working directory.
struct LaunchCommand {
    bool hasArguments = false;          // false: start with no parameters at all
    char path[LAUNCH_FIELD_SIZE];       // install directory, "\", program
    char arguments[LAUNCH_FIELD_SIZE];  // may be empty

    // Splits `entry` and builds the launch path. False when nothing should be
    // started: the entry names no program, the path does not fit its field,
    // or the entry was cut short (`entryTruncated`) before its name part, so
    // its program or arguments are not known in full.
    bool Build(const char* entry, bool entryTruncated, const char* installDir);
};
