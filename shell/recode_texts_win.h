#pragma once
#include <stdint.h>

struct PackageNode;

// Turns the texts of a package made for an ANSI code page (its script,
// licence and file names) into UTF-8, so that the setup shows and writes
// them the same on every system, whatever its own code page. False when
// memory runs out.
bool RecodeTextsToUtf8(PackageNode& root, uint32_t codePage);
