#pragma once
#include <stdint.h>

// Builds a text in a fixed field by appending parts. A text that would not
// fit is never cut short: the field is left empty and Fits() answers false.
struct PathBuilder {
    char* text;
    uint32_t capacity;   // terminator included
    uint32_t length;
    bool overflow;

    PathBuilder(char* dest, uint32_t destCapacity);
    PathBuilder& Append(const char* part);
    PathBuilder& AppendN(const char* part, uint32_t count);
    PathBuilder& AppendChar(char c);
    bool Fits() const { return !overflow; }
};

// dest = first, a backslash, second. False (dest empty) when it does not fit.
bool JoinPath(char* dest, uint32_t destCapacity, const char* first, const char* second);
