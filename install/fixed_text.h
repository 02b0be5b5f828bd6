#pragma once
#include <stdint.h>

#include "shared/path_rules.h"

// Texts in the installer's fixed-size fields. Nothing is ever written past a
// field, and a field of at least one byte always ends in a zero byte. What
// happens to a text that does not fit is named at each use:
enum TextOverflow {
    // Keep the longest beginning that fits: for names and messages people
    // read, where part of the text is better than none.
    TEXT_CUT_TO_FIT,
    // Leave the field empty: for paths, commands and keys, where a cut text
    // would name something else.
    TEXT_REFUSE,
};

// Builds a text in a field by appending parts. Once a part has not fitted,
// later parts are not added (under TEXT_REFUSE the field stays empty).
struct FixedText {
    char* text;
    uint32_t capacity;  // terminator included
    uint32_t length;
    TextOverflow policy;
    bool overflow;

    FixedText(char* field, uint32_t fieldCapacity, TextOverflow overflowPolicy);
    FixedText& Append(const char* part);
    // Appends `count` bytes of `part`, which needs no terminator.
    FixedText& AppendPart(const char* part, uint32_t count);
    FixedText& AppendChar(char c);
    // True when every part fitted whole.
    bool Fits() const { return !overflow; }
};

// dest = src, cut to fit; false when it was cut.
bool CopyText(char* dest, uint32_t size, const char* src);
// dest = the first `length` bytes of src, cut to fit; false when it was cut.
bool CopyTextPart(char* dest, uint32_t size, const char* src, uint32_t length);
// dest = first, a backslash, second; refused (dest empty, false) when it does not fit.
bool JoinPath(char* dest, uint32_t size, const char* first, const char* second);
// The same in plain form, as Windows resolves it: '\' for '/', no "." or
// ".." parts, no doubled separators (shared/path_rules.h). A join that has
// no plain form (not a full path, a climb above the drive) stands as
// joined, with '\' for '/'.
bool JoinPlainPath(char* dest, uint32_t size, const char* folder, const char* relative,
                   LeadByteTable lead);
