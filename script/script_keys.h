#pragma once
// The keys of the setup script, each with its "=", and the fields the
// installer reads their values into (terminator included). The installer
// reads with these names; the builder's lint warns by the same table.
#include <stdint.h>

inline constexpr char SCRIPT_KEY_APPNAME[] = "appname=";
// The application's name when the script gives none.
inline constexpr char DEFAULT_APPNAME[] = "Unknown";
inline constexpr char SCRIPT_KEY_TITLE[] = "title=";
inline constexpr char SCRIPT_KEY_ICON[] = "icon=";  // script/icon_entry.h splits its value
inline constexpr char SCRIPT_KEY_DEL[] = "del=";
// Read only when the package carries the feature node (package/setup_features.h):
// the Uninstall entry's "DisplayVersion", "Publisher" and "URLInfoAbout", and
// the Start-menu folder of the shortcuts (default "tEvo").
inline constexpr char SCRIPT_KEY_VERSION[] = "version=";
inline constexpr char SCRIPT_KEY_PUBLISHER[] = "publisher=";
inline constexpr char SCRIPT_KEY_URL[] = "url=";
inline constexpr char SCRIPT_KEY_GROUP[] = "group=";
// Read by the builder alone: "scope=user" makes a setup for the current user
// only (FEATURE_USER_SCOPE), "scope=machine", the default, one for all users.
inline constexpr char SCRIPT_KEY_SCOPE[] = "scope=";
inline constexpr char SCOPE_USER[] = "user";
inline constexpr char SCOPE_MACHINE[] = "machine";

// appname= and title= longer than their field are cut to it.
const uint32_t APPNAME_FIELD_SIZE = 256;
const uint32_t TITLE_FIELD_SIZE = 512;
// An icon= or del= entry longer than its field is skipped, never cut.
const uint32_t ENTRY_FIELD_SIZE = 256;
// version=, publisher=, url= and group= longer than their field are not used
// at all, never cut: a cut URL or folder name would name something else.
const uint32_t ENTRY_VALUE_FIELD_SIZE = 256;
const uint32_t GROUP_FIELD_SIZE = 64;
const uint32_t SCOPE_FIELD_SIZE = 8;

struct ScriptKeyRule {
    const char* key;
    uint32_t fieldSize;
    bool singleValue;  // only the first line of the key is read
};

inline constexpr ScriptKeyRule SCRIPT_KEY_RULES[] = {
    {SCRIPT_KEY_APPNAME, APPNAME_FIELD_SIZE, true},
    {SCRIPT_KEY_TITLE, TITLE_FIELD_SIZE, true},
    {SCRIPT_KEY_ICON, ENTRY_FIELD_SIZE, false},
    {SCRIPT_KEY_DEL, ENTRY_FIELD_SIZE, false},
    {SCRIPT_KEY_VERSION, ENTRY_VALUE_FIELD_SIZE, true},
    {SCRIPT_KEY_PUBLISHER, ENTRY_VALUE_FIELD_SIZE, true},
    {SCRIPT_KEY_URL, ENTRY_VALUE_FIELD_SIZE, true},
    {SCRIPT_KEY_GROUP, GROUP_FIELD_SIZE, true},
    {SCRIPT_KEY_SCOPE, SCOPE_FIELD_SIZE, true},
};
