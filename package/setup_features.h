#pragma once
// The feature node: what a setup may do beyond the plain steps. tevo-build
// writes it; a package without it (made earlier, by another tool, or with
// --classic) gets the plain steps only: no command line, exit code 0 after
// any run that got its window, the Uninstall entry with its two values, and
// the shortcuts in the Start-menu folder "tEvo".
#include <stdint.h>

struct PackageNode;

// The node's data: 4 bytes, a little-endian set of the bits below. Bits this
// installer does not know are ignored, so a newer builder's node still works.
const uint32_t FEATURES_NODE_SIZE = 4;

const uint32_t FEATURE_COMMAND_LINE = 1u << 0;  // /S, /D=<folder>, /?
const uint32_t FEATURE_EXIT_CODES = 1u << 1;    // 0 installed, 1 failed, 2 declined or cancelled
const uint32_t FEATURE_FULL_ENTRY = 1u << 2;    // version, publisher, size... in the Uninstall entry
const uint32_t FEATURE_GROUP = 1u << 3;         // the script's group= names the Start-menu folder
// The directory step with a Browse button and the space figures; a folder
// on a drive without room for the files is refused before anything is made.
const uint32_t FEATURE_CHOOSE_DIRECTORY = 1u << 4;

// The script's scope=user: the setup installs for the current user only,
// without administrator rights: below the user's "Local AppData\Programs",
// its entry under HKEY_CURRENT_USER ("userkey=" in the log), its
// uninstaller in "Local AppData\tEvo". Set only for such a script.
const uint32_t FEATURE_USER_SCOPE = 1u << 5;

// Everything this builder writes for every setup.
const uint32_t FEATURES_ALL =
    FEATURE_COMMAND_LINE | FEATURE_EXIT_CODES | FEATURE_FULL_ENTRY | FEATURE_GROUP |
    FEATURE_CHOOSE_DIRECTORY;

// The features of a loaded package: the first NODE_FEATURES child of the
// root, its first 4 bytes; 0 without such a node or with fewer bytes.
uint32_t ReadSetupFeatures(const PackageNode& root);
