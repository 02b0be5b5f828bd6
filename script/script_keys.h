#pragma once
// The keys of the setup script, each with its "=", and the fields the
// installer reads their values into (terminator included). The installer
// reads with these names; the builder's lint warns by the same table.
#include <stdint.h>

inline constexpr char SCRIPT_KEY_APPNAME[] = "appname=";
inline constexpr char SCRIPT_KEY_TITLE[] = "title=";
inline constexpr char SCRIPT_KEY_ICON[] = "icon=";  // script/icon_entry.h splits its value
inline constexpr char SCRIPT_KEY_DEL[] = "del=";

// appname= and title= longer than their field are cut to it.
const uint32_t APPNAME_FIELD_SIZE = 256;
const uint32_t TITLE_FIELD_SIZE = 512;
// An icon= or del= entry longer than its field is skipped, never cut.
const uint32_t ENTRY_FIELD_SIZE = 256;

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
};
