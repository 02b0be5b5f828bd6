#pragma once
#include <stdint.h>

#include "package/package_node.h"
#include "package/package_reader.h"

// The one place where start-up decides whether the embedded package can be
// used. A package that fails here must not lead into any step.

// Opens the reader over the package bytes and loads the whole tree into root;
// a reader already open (on a package after the image) is loaded from as it is.
// False for a missing resource, a wrong magic, a tree that does not load in
// full, or a package the installer does not take (package_acceptance.h).
// `outOfMemory` (when given) tells a load that failed only because an
// allocation failed: the package may be sound, and the user is told so
// rather than that it is damaged.
bool LoadSetupPackage(PackageReader& reader, PackageNode& root, const void* bytes, uint32_t length,
                      bool* outOfMemory = nullptr);
