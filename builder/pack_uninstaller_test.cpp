// tevo-build pack takes the shipped uninstaller when no --uninstaller is
// given and one is found, and leaves it out on --no-uninstaller. The real
// program runs from a prefix of its own, so it finds only that prefix's
// share/tevo/.
#include <stdio.h>

#include "tests/util/command_test_util.h"
#include "tests/util/sample_bytes_test_util.h"
#include "tests/util/pe_image_test_util.h"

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

    const std::vector<uint8_t> shipped = pe_test::TestProgram(false);
    WriteBytes(prefix + "/share/tevo/tevo-uninstall.exe", shipped);
    out = RunProgram(tool + "pack " + inputs + " -o '" + package + "'", code);
    EXPECT_EQ(0, code) << out;
    EXPECT_EQ("", out);
    EXPECT_NE(std::string::npos, listing().find("expanded " + std::to_string(shipped.size())))
        << listing();

    // --arch x64 takes the one in share/tevo/x64/, which must be a 64-bit program.
    out = RunProgram(tool + "pack " + inputs + " --arch x64 -o '" + package + "'", code);
    EXPECT_EQ(0, code) << out;
    EXPECT_NE(std::string::npos, out.find("no 64-bit tevo-uninstall.exe found (looked in " +
                                          prefix + "/share/tevo/x64)"))
        << out;
    WriteBytes(prefix + "/share/tevo/x64/tevo-uninstall.exe", shipped);
    out = RunProgram(tool + "pack " + inputs + " --arch x64 -o '" + package + "'", code);
    EXPECT_EQ(1, code);
    EXPECT_NE(std::string::npos, out.find("a 32-bit (x86) program, but the setup is x64")) << out;
    const std::vector<uint8_t> shipped64 = pe_test::TestProgram(true);
    WriteBytes(prefix + "/share/tevo/x64/tevo-uninstall.exe", shipped64);
    out = RunProgram(tool + "pack " + inputs + " --arch x64 -o '" + package + "'", code);
    EXPECT_EQ(0, code) << out;
    EXPECT_NE(std::string::npos, listing().find("expanded " + std::to_string(shipped64.size())));
    ASSERT_EQ(0, RunProgram(tool + "pack " + inputs + " -o '" + package + "'", code).size());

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
