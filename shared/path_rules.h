#pragma once
#include <stdint.h>

// How the uninstaller reads the paths and key paths of a log before it acts
// on them. A log is a file anyone with write access to the install folder
// can edit, so a path is first brought to one plain form, and only that form
// is checked and then handed to Windows: what was checked is what is removed.

// MAX_PATH: the longest path the ANSI file calls take, terminator included.
const uint32_t PATH_CAPACITY = 260;
// The longest plain path a record may name, terminator included: the
// setup writes files whose full path is longer than MAX_PATH, and what it
// wrote an uninstall must be able to remove (Windows takes such a path in
// its long form, "\\?\" before it).
const uint32_t LONG_PATH_CAPACITY = 1024;
// The installer's field for the Uninstall key path.
const uint32_t KEY_PATH_CAPACITY = 512;

// Windows takes '/' as a path separator as well as '\'.
inline bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Which bytes of the system code page start a two-byte character. On such a
// code page a trail byte may look like a backslash or a letter, so it is
// never taken for a separator and never folded. Null: a one-byte code page.
typedef const bool* LeadByteTable;  // 256 entries

// Brings a full path to its plain form: '/' read as '\', empty and "." parts
// dropped, ".." taking away the part before it, trailing dots and blanks of a
// part dropped (Windows does the same when it opens it). The root is "X:\"
// or "\\server\share" and ".." never climbs above it. False, with `out`
// empty, for anything else: a relative path, a climb above the root, a part
// made only of dots and blanks, a colon past the drive, a wildcard or control
// character, or a result that does not fit `outSize`. Never cut short.
bool NormalizePath(const char* path, uint32_t length, char* out, uint32_t outSize,
                   LeadByteTable lead);

// True when `path` is `folder` or lies below it (both in plain form),
// comparing without regard to ASCII case.
bool PathIsInside(const char* path, const char* folder, LeadByteTable lead);

// True when the two texts are the same without regard to ASCII case.
bool SameText(const char* a, const char* b, LeadByteTable lead);

// The length of the folder part of a plain path (up to its last backslash,
// which stays only for a drive root), or 0 when it has none.
uint32_t ParentLength(const char* path, LeadByteTable lead);

// A key path below HKEY_LOCAL_MACHINE in plain form: doubled, leading and
// trailing backslashes dropped. False (`out` empty) for a "." or ".." part,
// which the registry would take as a name and a reader as a step, for a
// control character, or when it does not fit.
bool NormalizeKeyPath(const char* path, uint32_t length, char* out, uint32_t outSize,
                      LeadByteTable lead);

// For a plain key path below UNINSTALL_KEY_PATH (shared/windows_names.h; at least one part below
// it): the text after "...\Uninstall\", which is the product's title.
// Null for any other key.
const char* TitleOfUninstallKey(const char* keyPath, LeadByteTable lead);
