#pragma once
#include <stdint.h>

// Which uninstaller the setup leaves in the Windows directory, where every
// product of its architecture shares one. The version is the program's PE
// image version (major in the high half); uninstallers from before it was
// set have 0, anything that is no Windows program has 0 too.
uint32_t ProgramImageVersion(const uint8_t* bytes, uint32_t size);

// False when the program already at `installedPath` is a newer uninstaller
// than `ours`: an older one may not be able to finish the uninstalls of the
// products installed since. True when there is none or it is no newer.
bool MayReplaceUninstaller(const char* installedPath, const uint8_t* ours, uint32_t size);
