#pragma once
#include <stdint.h>

// The current user's "Local AppData" folder, as Shell Folders names it:
// where a setup for the current user only puts what a machine-wide setup
// puts in Program Files and the Windows directory. False, and `dest`
// untouched, when it cannot be read in full.
bool ReadLocalAppData(char* dest, uint32_t size);
