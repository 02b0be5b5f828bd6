#pragma once
#include <stdint.h>

// Size of the default install path field, terminator included.
const uint32_t DEFAULT_PATH_SIZE = 256;
// Used when the registry names no program files folder.
extern const char DEFAULT_PROGRAM_FILES[];

// Proposes base + "\" + folder + "\" + appName in dest (size bytes): the
// folder is "tEvo" below Program Files, "Programs" below a user's Local
// AppData. A composition that does not fit is cut at the end of the field;
// the result is then false.
bool ComposeDefaultPath(char* dest, uint32_t size, const char* base, const char* folder,
                        const char* appName);
