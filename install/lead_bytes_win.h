#pragma once
#include "shared/path_rules.h"

// The lead bytes of the system's ANSI code page, read on each call into one
// table that lives for the run.
LeadByteTable SystemLeadBytes();
