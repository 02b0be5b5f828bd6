#pragma once
// The Start-menu folder a "group=" value names: one folder name, directly in
// the user's Programs folder. The installer, the builder's script check and
// their tests judge it by this one rule.

// True when `name` is one folder name: not empty, no separator, no drive or
// colon, no control or wildcard character, no trailing dot or blank ("." and
// ".." fall there). A device name such as "CON" passes: Windows refuses to
// make the folder, and the shortcuts are then not saved (the builder warns).
// A two-byte character whose trail byte is a backslash does not pass.
bool GroupNameIsValid(const char* name);
