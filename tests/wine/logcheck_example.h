#pragma once
// The uninstall log of one whole successful run, driven through the log API
// the way the install directory dialog, the install step and the shortcut
// maker call it: three files (one directly in the install directory, two in
// data\), one shortcut and one "del=" line. Shared by the host unit test and
// the Windows program that checks the C runtime's text mode.
#include "install/uninstall_log.h"

#include <stdio.h>

inline bool WriteExampleLog(const char* installDir)
{
    if (!UninstallLog::Open(installDir))
        return false;
    UninstallLog::AddRegKey("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo 1.0");

    const char* const files[] = {"readme.txt", "data\\a.dat", "data\\b.dat"};
    for (const char* file : files) {
        char outputPath[512];
        snprintf(outputPath, sizeof outputPath, "%s\\%s", installDir, file);
        UninstallLog::AddFile(outputPath);
        if (file[0] == 'd')
            UninstallLog::AddDir(installDir, "data");
    }

    UninstallLog::AddDir("C:\\WINDOWS\\Start Menu\\Programs\\tEvo");
    UninstallLog::AddFile("C:\\WINDOWS\\Start Menu\\Programs\\tEvo\\Demo.lnk");
    UninstallLog::AddFile(installDir, "demo.ini");
    UninstallLog::AddDir(installDir);
    UninstallLog::Close();
    return true;
}
