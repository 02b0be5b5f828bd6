// Replays the seed corpus and every kept crash input of each fuzz target
// through the same checks the fuzzers run, in the normal (and sanitizer)
// builds, so a fixed crash stays fixed without running a fuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

using Check = bool (*)(const uint8_t*, size_t);

std::vector<fs::path> InputsOf(const std::string& target)
{
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "regressions"}) {
        fs::path dir = fs::path(TEVO_FUZZ_DIR) / kind / target;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name[0] != '.' && name != "README.md")
                files.push_back(entry.path());
        }
    }
    return files;
}

void Replay(const std::string& target, Check check)
{
    std::vector<fs::path> files = InputsOf(target);
    EXPECT_FALSE(files.empty()) << "no seed inputs for " << target;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        EXPECT_TRUE(check(bytes.data(), bytes.size())) << file;
    }
}

TEST(FuzzRegressions, PackageLoad)
{
    Replay("package_load", CheckPackageLoad);
}
TEST(FuzzRegressions, UnpackBlock)
{
    Replay("unpack_block", CheckUnpackBlock);
}
TEST(FuzzRegressions, UnpackSolid)
{
    Replay("unpack_solid", CheckUnpackSolid);
}
// The package_load inputs again, through the installer's load, list and extract.
TEST(FuzzRegressions, PackageReaders)
{
    Replay("package_load", CheckPackageReaders);
}
TEST(FuzzRegressions, UninstallLog)
{
    Replay("uninstall_log", CheckUninstallLog);
}
TEST(FuzzRegressions, ScriptValue)
{
    Replay("script_value", CheckScriptValue);
}

}  // namespace
