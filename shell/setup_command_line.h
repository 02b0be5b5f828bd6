#pragma once
#include <stdint.h>

// What a setup's command line asks for, as Windows hands it over: the
// program's name (quoted or not) first, then the arguments, separated by
// blanks. Read only for packages with the feature node (package/setup_features.h).
struct SetupCommandLine {
    bool silent = false;  // "/S": no window at all
    bool usage = false;   // "/?": the usage in a message box, nothing else
    bool unknown = false;  // an argument the setup does not understand
    // "/D=<folder>": the rest of the line after "/D=", blanks included and
    // no quotes, without trailing blanks; null when not given.
    const char* folder = nullptr;
    uint32_t folderLength = 0;
};

// "/S" and "/D=" are taken in either letter case; anything else sets
// `unknown`. "/D=" ends the arguments: everything after it is the folder.
// Quotes around the whole "/D=..." argument, which tools add to one that
// holds blanks, are taken off (a Windows path never holds one), and blanks
// inside them as outside.
SetupCommandLine ParseSetupCommandLine(const char* line);

// The text /? shows.
extern const char SETUP_USAGE_TEXT[];

// Exit code of a run that installed nothing because the command line asked
// for the usage or held an argument the setup does not understand.
const int SETUP_EXIT_USAGE = 3;
