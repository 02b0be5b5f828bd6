#pragma once
#include <stdint.h>

#include "shared/path_rules.h"

// The install directory for a folder picked with Browse: the product's own
// folder `appName` below it, as the proposed directory has one, unless the
// picked folder is that folder already (an installed version picked
// again). False, `dest` empty, when it does not fit.
bool ComposePickedDirectory(char* dest, uint32_t size, const char* picked, const char* appName,
                            LeadByteTable lead);
