#pragma once
// The path and name rules, on text alone; file_entry.h applies them to the
// package's file nodes.
#include <stdint.h>

// True when a relative path joined to a directory names something inside
// that directory: no ".." part, no drive or colon, not two leading
// separators. Windows also takes '/' as a separator, so both count. One
// leading backslash is fine: it is dropped or doubled, never climbs out.
bool IsSafeRelativePath(const char* path, uint32_t length);

// Which of those rules a path breaks, so a tool can say why.
enum PathEscape {
    PATH_STAYS_INSIDE,
    PATH_DOUBLE_SEPARATOR,  // a network path
    PATH_DRIVE_OR_COLON,
    PATH_DOT_PART,  // ".." (or ". .", "...": Windows drops trailing dots and blanks)
};
PathEscape FindPathEscape(const char* path, uint32_t length);
bool IsSafeRelativePath(const char* path);

// Why one name (of a file, a folder, or the application's folder) cannot be
// written on Windows, or null: empty, a separator, a colon or another
// character Windows forbids, a control character, a trailing dot or blank
// (Windows drops them, so "." and ".." fall here too), or a device name
// Windows reserves ("CON", "NUL", "COM1", ... with or without an extension).
const char* WhyNameIsNotPortable(const char* name, uint32_t length);
