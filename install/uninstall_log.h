#pragma once
#include <stdint.h>

#include "shared/log_reader.h"
#include "shared/path_rules.h"

// Size of the log path field, terminator included.
const uint32_t LOG_PATH_SIZE = 256;

// Turns a record of a log in the other form (UTF-8 when this setup writes
// ANSI, ANSI when it writes UTF-8) into this setup's texts: the length
// made in `out`, 0 when it does not convert or fit.
typedef uint32_t (*LogRecoder)(const char* text, uint32_t length, char* out, uint32_t capacity);

// What reading an earlier install's log needs to check its records as the
// uninstaller does: the Programs folder as the shortcut maker reads it, the
// Windows directory, and the code page's lead bytes (any may be null), and
// how to read a log of the other form (null: its records are passed over).
struct LogFolders {
    const char* programsFolder;
    const char* windowsDir;
    LeadByteTable lead;
    LogRecoder recode;
};

// Writer of "uninstall.inf". The log path and the open stream are its own
// and live for the whole run: the directory step opens the log, the install
// step adds to it, the window's end closes it.
// Every record ends in CR LF on every platform. A Unicode setup's log (its
// texts in UTF-8, g_textCodePage) starts with LOG_UTF8_MARK. Records are written in full,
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
    //
    // With `folders`, a log already in the folder (an earlier version, the
    // same setup run before, or this run's attempt that failed) is not lost:
    // its records that pass the uninstaller's checks follow the first two,
    // each once, so that every file of every version stays named by the one
    // log while the install runs. A record the install then writes again is
    // not written twice. A log that is there but cannot be read is added
    // to instead of emptied. Without a log in the folder the file is what it
    // always was, byte for byte.
    static bool Open(const char* installDir, const LogFolders* folders = nullptr);
    // Calls `visit` with each record of `kind` ("regkey=" or "userkey=")
    // carried from the earlier log, in its plain form (a key below
    // "...\Uninstall").
    static void ForEachCarriedKey(LogRecordKind kind,
                                  void (*visit)(const char* keyPath, void* context),
                                  void* context);
    static void AddFile(const char* path);
    static void AddFile(const char* dir, const char* name);
    static void AddDir(const char* path);
    static void AddDir(const char* dir, const char* name);
    // A "regkey=" record, or with LOG_USERKEY a "userkey=" record.
    static void AddRegKey(const char* keyPath, LogRecordKind kind = LOG_REGKEY);
    // Writes out what the stream still holds, so the records so far survive
    // a disk that fills up next.
    static void Flush();
    static void Close();
    // The path of the last Open that fitted ("" before it), for the
    // uninstaller's command line; false from IsOpen while no log is open.
    static const char* Path();
    static bool IsOpen();
};
