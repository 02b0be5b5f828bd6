#pragma once
#include <stdint.h>

struct PackageNode;

// The relative path of a NODE_FILE node: the data of its first NODE_FILE
// child. The text ends at its first zero byte, or at the data's end when the
// package left out the terminator. False when there is no path node or data.
bool FileNodePath(const PackageNode& fileNode, const char** text, uint32_t* length);

// What the install step does with a file node, by the path rules.
enum FileNodeFate {
    FILE_NODE_INSTALLED,    // written at its path below the install directory
    FILE_NODE_NO_PATH,      // skipped: no path node
    FILE_NODE_UNSAFE_PATH,  // refused: the path would leave the install directory
};

// The file node's path (FileNodePath) and whether the path rules let it be
// installed. `unterminated` (when given) tells a path read to its data's end.
// A path with one leading separator is installed at the top of the install
// directory: the separator adds nothing to the join.
FileNodeFate FileNodeInstallPath(const PackageNode& fileNode, const char** text, uint32_t* length,
                                 bool* unterminated = nullptr);

// True when every file node of the package has a safe path (or no path
// node, which the install step skips anyway).
bool PackagePathsAreSafe(const PackageNode& root);
