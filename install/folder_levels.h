#pragma once
#include <stdint.h>

// The folder levels of a path text, each given by its length: a level ends
// just before a run of backslashes that has a name on both sides, and the
// whole text is the deepest level. So "a\b\\c" has the levels "a", "a\b" and
// "a\b\\c"; a leading or trailing backslash ends no level ("\a\" is one
// level). Only backslashes separate levels.
//
// Creating folders walks from the shallowest level down to the whole text;
// logging them walks back up:
//   uint32_t n = 0;
//   do { n = DeeperFolderLevel(text, length, n); ... } while (n < length);
//   for (uint32_t n = length; n > 0; n = ParentFolderLevel(text, n)) { ... }

// The first level longer than `level` (0: the shallowest level); `length`
// when no other level is left.
uint32_t DeeperFolderLevel(const char* text, uint32_t length, uint32_t level);
// The level above the one of length `level`; 0 when there is none.
uint32_t ParentFolderLevel(const char* text, uint32_t level);
