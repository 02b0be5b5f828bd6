#pragma once
#include "shared/path_rules.h"

// True when an Uninstall entry's "UninstallString" runs the uninstaller on
// the log at `logPath`: its last double-quoted text names the same file
// (compared in plain form, without regard to case). A log anyone could edit
// names the entry; only the entry itself can say it belongs to that log, so
// the setup replaces and the uninstaller removes an entry only then.
bool UninstallCommandRunsLog(const char* command, const char* logPath, LeadByteTable lead);
