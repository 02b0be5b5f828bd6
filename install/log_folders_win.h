#pragma once
#include "install/uninstall_log.h"

// The folders an earlier install's log is checked against, as the
// uninstaller finds them on this system: the Programs folder the shortcut
// maker uses, the Windows directory and the code page's lead bytes.
// Read anew on each call; the texts live until the next call.
const LogFolders* ReadLogFolders();
