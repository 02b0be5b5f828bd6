#pragma once
#include <stdio.h>

// fopen for a path in the program's texts' code page (g_textCodePage): on
// Windows through the wide interface, so that any name opens.
FILE* OpenPath(const char* path, const char* mode);
