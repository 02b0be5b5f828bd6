// tevo-build setup: the one-step form gives exactly what pack then embed
// give, leaves nothing else behind, and finds the shipped programs in the
// data folder beside an installed tevo-build.
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "tests/util/command_test_util.h"
#include "tests/util/pe_image_test_util.h"
#include "tests/util/sample_bytes_test_util.h"

namespace {

std::vector<uint8_t> TestStub()
{
    return pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()}, {},
                                  pe_test::StubResources());
}

struct SetupCommandTest : ::testing::Test {
    ScratchFolder scratch;
    std::string script, license, files;
    void SetUp() override
    {
        script = scratch / "in/script.txt";
        license = scratch / "in/licence.txt";
        files = scratch / "in/app";
        WriteBytes(script, BytesOf("appname=App\ntitle=App 1.0\nicon=app.exe,App\n"));
        WriteBytes(license, BytesOf("Use it well.\n"));
        WriteBytes(files + "/app.exe", PseudoRandomBytes(3000, 7));
        WriteBytes(files + "/docs/readme.txt", BytesOf("read me\n"));
    }
    std::vector<std::string> Inputs()
    {
        return {"--script", script, "--files", files, "--license", license};
    }
};

TEST_F(SetupCommandTest, SameBytesAsPackThenEmbedAndNoPackageLeft)
{
    WriteBytes(scratch / "stub/stub.exe", TestStub());
    WriteBytes(scratch / "stub/uninst.exe", BytesOf("uninstaller"));
    std::vector<std::string> shared = Inputs();
    for (const std::string& a :
         {std::string("--uninstaller"), scratch / "stub/uninst.exe", std::string("--seed"),
          std::string("4242"), std::string("--level"), std::string("fast")})
        shared.push_back(a);

    std::vector<std::string> pack = {"pack"}, setup = {"setup"};
    pack.insert(pack.end(), shared.begin(), shared.end());
    setup.insert(setup.end(), shared.begin(), shared.end());
    for (const std::string& a : {std::string("-o"), scratch / "two/app.pkg"})
        pack.push_back(a);
    for (const std::string& a : {std::string("--stub"), scratch / "stub/stub.exe",
                                 std::string("-o"), scratch / "one/setup.exe"})
        setup.push_back(a);
    fs::create_directories(scratch / "one");
    fs::create_directories(scratch / "two");
    ASSERT_EQ(RunTevoBuild(pack), 0);
    ASSERT_EQ(RunTevoBuild({"embed", "--stub", scratch / "stub/stub.exe", scratch / "two/app.pkg",
                            "-o", scratch / "two/setup.exe"}),
              0);
    std::string out;
    ASSERT_EQ(RunTevoBuild(setup, &out), 0) << out;

    EXPECT_EQ(ReadBytes(scratch / "one/setup.exe"), ReadBytes(scratch / "two/setup.exe"));
    EXPECT_EQ(ReadTree(scratch.path / "one").size(), 1u)
        << "only setup.exe, no package or temporary file";
    // Later, with other file dates: same seed, same bytes. Nothing of the
    // build machine's clock goes into the setup program.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    for (const std::string& input : {script, license, files + "/app.exe"})
        fs::last_write_time(input, fs::last_write_time(input) - std::chrono::hours(30));
    ASSERT_EQ(RunTevoBuild(setup), 0);
    EXPECT_EQ(ReadBytes(scratch / "one/setup.exe"), ReadBytes(scratch / "two/setup.exe"));
}

TEST_F(SetupCommandTest, BadInputOrUsageLeavesOutputAlone)
{
    WriteBytes(scratch / "stub.exe", TestStub());
    const std::vector<uint8_t> before = BytesOf("an older setup");
    std::vector<uint8_t> signedStub = pe_test::MakeTestImage(
        {pe_test::Code(), pe_test::Resources()},
        [] {
            pe_test::TestImageOptions o;
            o.certificateSize = 0x100;
            return o;
        }(),
        pe_test::StubResources());
    WriteBytes(scratch / "signed.exe", signedStub);
    struct Case {
        std::vector<std::string> extra;
        int code;
        const char* says;
    } cases[] = {
        {{"--stub", scratch / "stub.exe", "--no-uninstaller", "--level", "huge"}, 2, "--level"},
        {{"--stub", scratch / "stub.exe", "--no-uninstaller", "--uninstaller", license},
         2,
         "not both"},
        {{"--stub", scratch / "missing.exe", "--no-uninstaller"}, 1, "missing.exe"},
        {{"--stub", license, "--no-uninstaller"}, 1, "licence.txt"},
        {{"--stub", scratch / "signed.exe", "--no-uninstaller"}, 1, "sign the result"},
        {{"--stub", scratch / "stub.exe", "--uninstaller", scratch / "nope.exe"}, 1, "nope.exe"},
    };
    for (const Case& c : cases) {
        WriteBytes(scratch / "out/setup.exe", before);
        std::vector<std::string> args = {"setup"};
        for (const std::string& a : Inputs())
            args.push_back(a);
        for (const std::string& a : c.extra)
            args.push_back(a);
        args.push_back("-o");
        args.push_back(scratch / "out/setup.exe");
        std::string out;
        EXPECT_EQ(RunTevoBuild(args, &out), c.code) << c.says;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(ReadBytes(scratch / "out/setup.exe"), before) << c.says;
        EXPECT_EQ(ReadTree(scratch.path / "out").size(), 1u) << c.says;
    }
}

// The real program, copied into a prefix of its own: bin/tevo-build finds
// share/tevo/ beside it, and says where it looked when nothing is there.
TEST_F(SetupCommandTest, InstalledToolFindsItsDataFolder)
{
    const std::string prefix = scratch / "prefix";
    fs::create_directories(prefix + "/bin");
    fs::copy_file(TEVO_BUILD_PROGRAM, prefix + "/bin/tevo-build");
    std::string command = "'" + prefix + "/bin/tevo-build' setup --script '" + script +
                          "' --files '" + files + "' --license '" + license + "' -o '" +
                          (scratch / "setup.exe") + "'";
    int code = 0;
    std::string out = RunProgram(command, code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "tevo-build setup: no installer stub: no tevo-stub.exe found (looked in " +
                       prefix +
                       "/share/tevo); pass --stub FILE (the installer stub, tevo-stub.exe)\n");
    EXPECT_FALSE(fs::exists(scratch / "setup.exe"));

    WriteBytes(prefix + "/share/tevo/tevo-stub.exe", TestStub());
    out = RunProgram(command, code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("no uninstaller: no tevo-uninstall.exe found (looked in " + prefix +
                       "/share/tevo); pass --uninstaller FILE or --no-uninstaller"),
              std::string::npos)
        << out;

    WriteBytes(prefix + "/share/tevo/tevo-uninstall.exe", BytesOf("the shipped uninstaller"));
    out = RunProgram(command, code);
    ASSERT_EQ(code, 0) << out;
    std::string listing =
        RunProgram("'" + prefix + "/bin/tevo-build' list '" + (scratch / "setup.exe") + "'", code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(listing.find("NODE_UNINSTALLER  stored 23"), std::string::npos) << listing;
    EXPECT_NE(listing.find("docs\\readme.txt"), std::string::npos) << listing;
}

TEST(TevoBuildVersion, PrintsTheProjectVersion)
{
    int code = 0;
    EXPECT_EQ(RunProgram(std::string("'") + TEVO_BUILD_PROGRAM + "' --version", code),
              std::string("tevo-build ") + TEVO_VERSION + "\n");
    EXPECT_EQ(code, 0);
}

}  // namespace
