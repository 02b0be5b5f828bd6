#pragma once
// Test helpers: scratch folders and running tevo-build commands in-process.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "builder/commands.h"

namespace fs = std::filesystem;

struct ScratchFolder {
    fs::path path;
    ScratchFolder()
    {
        char name[] = "/tmp/tevo-build-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~ScratchFolder() { fs::remove_all(path); }
    std::string operator/(const std::string& rel) const { return (path / rel).string(); }
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write((const char*)bytes.data(), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// Every regular file below `root`, by '/'-separated relative path.
inline std::map<std::string, std::vector<uint8_t>> ReadTree(const fs::path& root)
{
    std::map<std::string, std::vector<uint8_t>> files;
    if (!fs::exists(root))
        return files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).generic_string()] = ReadBytes(e.path().string());
    return files;
}

// Runs "pack", "list", "extract" or "embed" as tevo-build would, silencing
// stdout unless the caller wants it.
inline int RunTevoBuild(std::vector<std::string> args, std::string* out = nullptr)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int argc = int(args.size());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = 2;
    if (args[0] == "pack")
        rc = RunPackCommand(argc, argv.data());
    else if (args[0] == "list")
        rc = RunListCommand(argc, argv.data());
    else if (args[0] == "extract")
        rc = RunExtractCommand(argc, argv.data());
    else if (args[0] == "embed")
        rc = RunEmbedCommand(argc, argv.data());
    else if (args[0] == "setup")
        rc = RunSetupCommand(argc, argv.data());
    std::string captured = testing::internal::GetCapturedStdout();
    std::string errors = testing::internal::GetCapturedStderr();
    if (out)
        *out = captured + errors;
    return rc;
}

// Runs a shell command line (a real program, not the command functions) and
// returns what it printed on both streams, with its exit code in `code`.
inline std::string RunProgram(const std::string& command, int& code)
{
    std::string output;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    char buffer[512];
    while (p && fgets(buffer, sizeof buffer, p))
        output += buffer;
    int status = p ? pclose(p) : -1;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}
