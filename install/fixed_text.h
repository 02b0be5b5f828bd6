#pragma once
#include <stdint.h>

// Bounded text operations for the installer's fixed-size fields. Each writes
// at most `size` bytes, always ends the field with a zero byte (when size > 0)
// and reports whether the whole text fitted.

// Copies src into dest; on overflow dest holds the longest prefix that fits.
bool CopyText(char* dest, uint32_t size, const char* src);
// Appends src to the text already in dest, under the same rule.
bool AppendText(char* dest, uint32_t size, const char* src);
// Copies the first `length` bytes of src (no terminator needed) into dest.
bool CopyTextPart(char* dest, uint32_t size, const char* src, uint32_t length);
