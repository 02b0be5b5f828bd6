#pragma once
#include <stdint.h>

struct PackageNode;

// The relative path of a NODE_FILE node: the data of its first NODE_FILE
// child. The text ends at its first zero byte, or at the data's end when the
// package left out the terminator. False when there is no path node or data.
bool FileNodePath(const PackageNode& fileNode, const char** text, uint32_t* length);
