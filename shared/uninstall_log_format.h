#pragma once
// The uninstall log as the installer writes it (install/uninstall_log.cpp)
// and the uninstaller reads it (uninstall/log_reader.cpp): a text file named
// LOG_FILE_NAME in the install directory, one record a line, each a kind
// word with its "=" and a value (a full path, or a key below
// HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER), each line ending in CR LF.

// A macro, so that it joins the literals around it with no code to join them.
#define LOG_FILE_NAME "uninstall.inf"

inline constexpr char LOG_WORD_FILE[] = "file=";      // a file to delete
inline constexpr char LOG_WORD_DIR[] = "dir=";        // a folder to remove when it is empty
inline constexpr char LOG_WORD_REGKEY[] = "regkey=";  // a registry key to delete
// The same below HKEY_CURRENT_USER: the entry of a setup that installs for
// the current user only. Logs of other setups never hold it.
inline constexpr char LOG_WORD_USERKEY[] = "userkey=";

// The log of a Unicode setup starts with the UTF-8 byte-order mark and holds
// UTF-8; a log without it is in the system's ANSI code page (the setups of
// packages that record no code page write it). An uninstaller that knows only the ANSI form reads
// the mark as an unknown first line: "not a log", never a wrong name.
#define LOG_UTF8_MARK "\xEF\xBB\xBF"
inline constexpr unsigned LOG_UTF8_MARK_SIZE = sizeof LOG_UTF8_MARK - 1;

// The longest kind word with its "=", terminator included.
inline constexpr unsigned LOG_WORD_MAX_SIZE = sizeof LOG_WORD_USERKEY;
