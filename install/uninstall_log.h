#pragma once
#include <stdint.h>

// Size of the log path field, terminator included.
const uint32_t LOG_PATH_SIZE = 256;

// Writer of "uninstall.inf". The log path and the open stream are its own
// and live for the whole run: the directory step opens the log, the install
// step adds to it, the window's end closes it.
// Every record ends in CR LF on every platform. Records are written in full,
// never truncated; a record whose value holds a CR or LF is skipped so it
// cannot pose as further records. Each Add does nothing while no log is open.
struct UninstallLog {
    // Longest install directory whose log path still fits its field.
    static const uint32_t MAX_INSTALL_DIR = 241;

    // True when `dir` can hold its log path (at most MAX_INSTALL_DIR characters).
    static bool Fits(const char* dir);
    // Stores the log path, closes an earlier log, opens the new one and
    // writes its first two records. False when the path does not fit (nothing
    // changed then) or the file cannot be opened (no log is open then).
    static bool Open(const char* installDir);
    static void AddFile(const char* path);
    static void AddFile(const char* dir, const char* name);
    static void AddDir(const char* path);
    static void AddDir(const char* dir, const char* name);
    static void AddRegKey(const char* keyPath);
    // Writes out what the stream still holds, so the records so far survive
    // a disk that fills up next.
    static void Flush();
    static void Close();
    // The path of the last Open that fitted ("" before it), for the
    // uninstaller's command line; false from IsOpen while no log is open.
    static const char* Path();
    static bool IsOpen();
};
