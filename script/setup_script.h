#pragma once
#include <stdint.h>

// The setup script as the installer holds it: the data of the package's
// NODE_SCRIPT node and its length. The text need not end in a zero byte.
struct ScriptView {
    const char* text = nullptr;
    uint32_t length = 0;
};

// Reads one key=value entry of the setup script.
// key: "appname=", "title=", "icon=" or "del=" (with its "=").
// On a match the value is copied into dest (at most destSize - 1 bytes,
// then a zero byte) and 1 is returned; *truncated (when given) tells
// whether the value was longer than the field. Not found: 0, dest untouched.
// next (when given) is always set: past the matched line's terminator, or
// script length + 1.
int FindScriptValue(const ScriptView& script, const char* key, char* dest, uint32_t destSize,
                    int32_t start, int32_t* next, bool* truncated = nullptr);

// The same over an explicit script text (used by the builder's checks).
int FindScriptValueIn(const char* script, uint32_t length, const char* key, char* dest,
                      uint32_t destSize, int32_t start, int32_t* next, bool* truncated = nullptr);

// The line rules shared by the reader and the builder's checks.
// Offset of the CR or LF that ends the line starting at p, or length.
uint32_t ScriptLineEnd(const char* script, uint32_t length, uint32_t p);
// True when the bytes at p start with key, ASCII letters compared without
// case and independent of the locale. Never reads at or past length.
bool ScriptKeyAt(const char* script, uint32_t length, uint32_t p, const char* key);
