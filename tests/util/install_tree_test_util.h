#pragma once
// Test-only: package trees built in memory (tests/util/node_tree_test_util.h)
// and a real uninstall log in a temporary folder.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>
#include <string>

#include "install/uninstall_log.h"
#include "tests/util/log_test_util.h"
#include "tests/util/node_tree_test_util.h"

namespace installtest {

using nodetest::AddChild;
using nodetest::AddFile;
using nodetest::NewNode;

// A real uninstall log in a fresh temporary folder for the length of a test;
// Text() gives what was added after its two opening records.
struct CapturedLog {
    std::string folder;
    std::string path;
    long start = 0;

    CapturedLog()
    {
        char pattern[] = "/tmp/tevo-captured-log-XXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
        UninstallLog::Open((folder + "/install").c_str());
        path = UninstallLog::Path();
        UninstallLog::Flush();
        start = (long)OnDisk(0).size();
    }
    ~CapturedLog()
    {
        UninstallLog::Close();
        remove(path.c_str());
        rmdir(folder.c_str());
    }
    // The log's bytes from `from` on, as far as they have reached the disk.
    std::string OnDisk(long from) const
    {
        std::string bytes = logtest::ReadFile(path);
        return bytes.size() > (size_t)from ? bytes.substr((size_t)from) : std::string();
    }
    std::string Text() const
    {
        UninstallLog::Flush();
        return OnDisk(start);
    }
};

}  // namespace installtest
