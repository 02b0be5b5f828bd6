#pragma once
#include <windows.h>
#include <stdint.h>

// Reads a text value (its registry type is not examined) into dest, a field
// of `size` bytes, in the program's texts' code page. A value that cannot be read, or would not
// fit with its terminator, leaves dest as it was: a cut path would name
// another folder.
bool ReadRegistryText(HKEY root, const char* subkey, const char* name, char* dest, uint32_t size);
