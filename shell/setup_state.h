#pragma once
#include <stdint.h>
#include <stdio.h>
#include "package/package_node.h"

const uint32_t APP_NAME_SIZE = 256;
const uint32_t TITLE_SIZE = 512;
const uint32_t INSTALL_DIR_SIZE = 256;
const uint32_t LOG_PATH_SIZE = 256;

// The program-wide state: one instance that lives for the whole process.
// The package root is freed by the global's destructor at process exit.
struct SetupState {
    void* instance = nullptr;          // HINSTANCE of the module
    PackageNode root;
    const char* script = nullptr;      // script view: NODE_SCRIPT data, not zero-terminated
    uint32_t scriptLength = 0;
    char appName[APP_NAME_SIZE] = "Unknown";
    char title[TITLE_SIZE] = "";
    char installDir[INSTALL_DIR_SIZE] = "";
    char logPath[LOG_PATH_SIZE] = "";
    FILE* logStream = nullptr;
};

extern SetupState g_setup;
