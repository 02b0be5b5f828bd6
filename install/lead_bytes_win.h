#pragma once
#include "shared/path_rules.h"

// The lead bytes of the program's texts (g_textCodePage): the system's ANSI
// code page's, or none for UTF-8. Read on each call into one table that
// lives for the run.
LeadByteTable TextLeadBytes();
