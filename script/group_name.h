#pragma once
// The Start-menu folder a "group=" value names: one folder name, directly in
// the user's Programs folder. The installer, the builder's script check and
// their tests judge it by this one rule.

// True when `name` is one folder name Windows can hold: not empty, no
// separator, no drive or colon, no forbidden character, no trailing dot or
// blank ("." and ".." fall there), not a device name.
bool GroupNameIsValid(const char* name);
