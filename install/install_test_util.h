#pragma once
// Test-only: package trees built in memory (package/node_tree_test_util.h)
// and the uninstall log captured in a temporary stream.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "package/node_tree_test_util.h"
#include "shell/setup_state.h"

namespace installtest {

using nodetest::AddChild;
using nodetest::AddFile;
using nodetest::NewNode;

// Captures what the uninstall log writes while a test runs.
struct CapturedLog {
    CapturedLog() { g_setup.logStream = tmpfile(); }
    ~CapturedLog()
    {
        if (g_setup.logStream)
            fclose(g_setup.logStream);
        g_setup.logStream = nullptr;
    }
    std::string Text() const
    {
        FILE* f = g_setup.logStream;
        fflush(f);
        long end = ftell(f);
        std::string text((size_t)end, '\0');
        rewind(f);
        size_t got = fread(&text[0], 1, (size_t)end, f);
        text.resize(got);
        fseek(f, 0, SEEK_END);
        return text;
    }
};

inline void SetInstallDir(const char* dir)
{
    snprintf(g_setup.installDir, sizeof(g_setup.installDir), "%s", dir);
}

inline void SetScript(const char* text)
{
    g_setup.script = text;
    g_setup.scriptLength = (uint32_t)strlen(text);
}

}  // namespace installtest
