// tevo-build pack takes the shipped uninstaller when no --uninstaller is
// given and one is found, and leaves it out on --no-uninstaller. The real
// program runs from a prefix of its own, so it finds only that prefix's
// share/tevo/.
#include <stdio.h>

#include "tests/util/command_test_util.h"
#include "tests/util/sample_bytes_test_util.h"

namespace {

TEST(PackUninstaller, ShippedOneByDefaultNoneOnRequest)
{
    ScratchFolder scratch;
    const std::string prefix = scratch / "prefix";
    fs::create_directories(prefix + "/bin");
    fs::copy_file(TEVO_BUILD_PROGRAM, prefix + "/bin/tevo-build");
    WriteBytes(scratch / "in/script.txt", BytesOf("appname=App\ntitle=App 1.0\n"));
    WriteBytes(scratch / "in/app/app.exe", BytesOf("program"));
    const std::string tool = "'" + prefix + "/bin/tevo-build' ";
    const std::string inputs = "--script '" + (scratch / "in/script.txt") + "' --files '" +
                               (scratch / "in/app") + "'" + " --no-license -q";
    const std::string package = scratch / "app.pkg";
    int code = 0;
    auto listing = [&] { return RunProgram(tool + "list '" + package + "'", code); };

    // Nothing shipped: the package is made without one, and the note says where the tool looked.
    std::string out = RunProgram(tool + "pack " + inputs + " -o '" + package + "'", code);
    EXPECT_EQ(0, code) << out;
    EXPECT_EQ(
        "tevo-build pack: note: the package carries no uninstaller: no tevo-uninstall.exe found (looked in " +
            prefix + "/share/tevo)\n",
        out);
    EXPECT_EQ(std::string::npos, listing().find("NODE_UNINSTALLER"));

    WriteBytes(prefix + "/share/tevo/tevo-uninstall.exe", BytesOf("the shipped uninstaller"));
    out = RunProgram(tool + "pack " + inputs + " -o '" + package + "'", code);
    EXPECT_EQ(0, code) << out;
    EXPECT_EQ("", out);
    EXPECT_NE(std::string::npos, listing().find("NODE_UNINSTALLER  stored 23")) << listing();

    out = RunProgram(tool + "pack " + inputs + " --no-uninstaller -o '" + package + "'", code);
    EXPECT_EQ(0, code) << out;
    EXPECT_EQ(std::string::npos, listing().find("NODE_UNINSTALLER"));

    // Both at once is a usage error, and the package stays as it was.
    const std::vector<uint8_t> before = ReadBytes(package);
    out = RunProgram(tool + "pack " + inputs + " --no-uninstaller --uninstaller '" +
                       (scratch / "in/app/app.exe") + "' -o '" + package + "'",
                   code);
    EXPECT_EQ(2, code);
    EXPECT_NE(std::string::npos, out.find("not both")) << out;
    EXPECT_EQ(before, ReadBytes(package));
}

}  // namespace
