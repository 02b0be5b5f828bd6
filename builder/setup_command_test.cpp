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

// An x64 image: the cases below that pass --arch x86 or a 32-bit uninstaller with this stub are
// refused for just that reason.
std::vector<uint8_t> TestStub()
{
    return pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()}, {},
                                  pe_test::StubResources());
}

// GoogleTest makes a new fixture object for each test, so the paths and input files are set up
// afresh every time. SetUp has to fill the paths before Inputs() is called, since Inputs() copies
// them as they are at that moment.
struct SetupCommandTest : ::testing::Test {
    ScratchFolder scratch;
    std::string script, license, files;
    void SetUp() override
    {
        script = scratch / "in/script.txt";
        license = scratch / "in/licence.txt";
        files = scratch / "in/app";
        // The icon line names app.exe, which the next writes put into the files folder under the
        // same name.
        WriteBytes(script, BytesOf("appname=App\ntitle=App 1.0\nicon=app.exe,App\n"));
        WriteBytes(license, BytesOf("Use it well.\n"));
        WriteBytes(files + "/app.exe", PseudoRandomBytes(3000, 7));
        WriteBytes(files + "/docs/readme.txt", BytesOf("read me\n"));
    }
    // Just the inputs that pack and setup have in common. Stub, uninstaller choice and -o are left
    // to each test, because those are what the tests vary.
    std::vector<std::string> Inputs()
    {
        return {"--script", script, "--files", files, "--license", license};
    }
};

// Runs both routes on the same inputs, pack then embed into two/ and setup into one/, and compares
// the resulting programs byte for byte.
TEST_F(SetupCommandTest, SameBytesAsPackThenEmbedAndNoPackageLeft)
{
    WriteBytes(scratch / "stub/stub.exe", TestStub());
    WriteBytes(scratch / "stub/uninst.exe", pe_test::TestProgram(true));  // as the stub, x64
    std::vector<std::string> shared = Inputs();
    // Both routes must get the same seed, level and architecture, or their bytes could not be
    // compared. The stub is not among them: pack runs without one and it is embed that receives
    // it.
    for (const std::string& a :
         {std::string("--uninstaller"), scratch / "stub/uninst.exe", std::string("--seed"),
          std::string("4242"), std::string("--level"), std::string("fast"), std::string("--arch"),
          std::string("x64")})
        shared.push_back(a);

    std::vector<std::string> pack = {"pack"}, setup = {"setup"};
    pack.insert(pack.end(), shared.begin(), shared.end());
    setup.insert(setup.end(), shared.begin(), shared.end());
    for (const std::string& a : {std::string("-o"), scratch / "two/app.pkg"})
        pack.push_back(a);
    for (const std::string& a : {std::string("--stub"), scratch / "stub/stub.exe",
                                 std::string("-o"), scratch / "one/setup.exe"})
        setup.push_back(a);
    // The commands refuse an output whose folder is missing, so both folders have to exist first.
    // They are separate so that one/ can be checked for stray files, while two/ rightly holds
    // app.pkg next to its setup.exe.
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
    // The sleep above lasts more than a second, so even a time stamp in whole seconds would differ
    // from the first run. The three inputs are dated 30 hours back as well, to show that neither
    // clock nor file dates reach the output.
    for (const std::string& input : {script, license, files + "/app.exe"})
        fs::last_write_time(input, fs::last_write_time(input) - std::chrono::hours(30));
    // Writes over one/setup.exe from the first run; two/setup.exe, made before the sleep, stays as
    // the reference.
    ASSERT_EQ(RunTevoBuild(setup), 0);
    EXPECT_EQ(ReadBytes(scratch / "one/setup.exe"), ReadBytes(scratch / "two/setup.exe"));
}

// Each case adds its own options to valid inputs and must fail with the given exit code and
// message, leaving the older output file as it was.
TEST_F(SetupCommandTest, BadInputOrUsageLeavesOutputAlone)
{
    WriteBytes(scratch / "stub.exe", TestStub());
    const std::vector<uint8_t> before = BytesOf("an older setup");
    std::vector<uint8_t> signedStub = pe_test::MakeTestImage(
        {pe_test::Code(), pe_test::Resources()},
        [] {
            // A certificate of 0x100 bytes makes this a signed stub. It is refused with the advice
            // to sign the result instead.
            pe_test::TestImageOptions o;
            o.certificateSize = 0x100;
            return o;
        }(),
        pe_test::StubResources());
    WriteBytes(scratch / "signed.exe", signedStub);
    // The code is 2 when the command line itself is wrong, such as an unknown level or
    // architecture, and 1 when the options are well formed but a file they name is missing or
    // unfit. The text in says need only occur somewhere in the output.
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
        // The setup copies its uninstaller over the one every product shares.
        {{"--stub", scratch / "stub.exe", "--uninstaller", license},
         1,
         "licence.txt: not a Windows program (no MZ header), so not an uninstaller"},
        {{"--stub", scratch / "stub.exe", "--uninstaller", scratch / "x86.exe"},
         1,
         "x86.exe: a 32-bit (x86) program, but the setup is x64"},
        {{"--stub", scratch / "stub.exe", "--uninstaller", scratch / "dll.dll"},
         1,
         "dll.dll: a DLL or object file, not a Windows program"},
        {{"--stub", scratch / "stub.exe", "--arch", "x86", "--no-uninstaller"},
         1,
         "stub.exe: the installer stub is x64 but --arch is x86"},
        {{"--stub", scratch / "stub.exe", "--arch", "arm64", "--no-uninstaller"},
         2,
         "--arch must be x86 or x64"},
    };
    // The table above holds only paths, so these files can be written after it, as long as they
    // exist before the loop runs.
    WriteBytes(scratch / "x86.exe", pe_test::TestProgram(false));
    std::vector<uint8_t> dll = pe_test::TestProgram(true);
    // The PE header starts at 0x80. Past its 4-byte signature, the Characteristics field lies 18
    // bytes into the file header, at 0x96. In 0x2022 the bit 0x2000 marks a DLL, while 0x0002
    // still says executable image, so the refusal has to come from the DLL bit.
    pe::Write16(&dll[0x80 + 4 + 18], 0x2022);  // executable image, DLL
    WriteBytes(scratch / "dll.dll", dll);
    for (const Case& c : cases) {
        // Written anew for every case, so that one which damaged the output cannot spoil the
        // checks of the next.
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
        // The older setup must be the sole file in out/: a failed run may not leave a temporary
        // file beside it.
        EXPECT_EQ(ReadTree(scratch.path / "out").size(), 1u) << c.says;
    }
}

// A result that cannot be written is found before anything is read or
// coded: the missing folder is named even when an input is missing too.
TEST_F(SetupCommandTest, TheOutputFolderIsCheckedFirst)
{
    WriteBytes(scratch / "stub.exe", TestStub());
    // Stands where the second case expects a folder, so that path exists but nothing can be
    // created below it.
    WriteBytes(scratch / "file.txt", BytesOf("a file, not a folder"));
    struct Case {
        std::string output;
        const char* says;
    } cases[] = {
        {scratch / "none/setup.exe", "none/setup.exe: cannot write there: the folder "},
        {scratch / "file.txt/setup.exe", "file.txt is not a folder"},
    };
    for (const Case& c : cases) {
        // Two outputs times three commands gives six runs, each with a missing input as well as an
        // unusable output.
        for (const char* command : {"setup", "pack", "embed"}) {
            SCOPED_TRACE(std::string(command) + " " + c.output);
            std::vector<std::string> args = {command};
            if (std::string(command) == "embed") {
                args.insert(args.end(), {"--stub", scratch / "stub.exe", scratch / "no.pkg"});
            } else {
                args.insert(args.end(), {"--script", scratch / "no-script.txt", "--files", files,
                                         "--license", license, "--no-uninstaller"});
                if (std::string(command) == "setup")
                    args.insert(args.end(), {"--stub", scratch / "stub.exe"});
            }
            args.insert(args.end(), {"-o", c.output});
            std::string out;
            EXPECT_EQ(RunTevoBuild(args, &out), 1);
            EXPECT_NE(out.find(c.says), std::string::npos) << out;
            // Each command was given one of the two missing names: no.pkg for embed, no-script.txt
            // for pack and setup. If that name turned up in the message, the input would have been
            // opened before the output was checked.
            EXPECT_EQ(out.find("no-script"), std::string::npos) << "nothing read: " << out;
            EXPECT_EQ(out.find("no.pkg"), std::string::npos) << "nothing read: " << out;
        }
    }
}

// A setup program is a program: it can be run where it was made, also when
// the stub came from a data folder without execute bits.
TEST_F(SetupCommandTest, SetupProgramIsWrittenWithItsExecuteBits)
{
    WriteBytes(scratch / "stub.exe", TestStub());
    // Mode 0640: the owner reads and writes, the group reads, and nobody may execute.
    fs::permissions(scratch / "stub.exe",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::vector<std::string> args = {"setup"};
    for (const std::string& a : Inputs())
        args.push_back(a);
    args.insert(args.end(), {"--stub", scratch / "stub.exe", "--no-uninstaller", "-q", "-o",
                             scratch / "setup.exe"});
    std::string out;
    ASSERT_EQ(RunTevoBuild(args, &out), 0) << out;
    // 0640 becomes 0750: owner and group can read, so they gain execute, and others still get
    // nothing. The mask keeps just the nine permission bits for the comparison.
    EXPECT_EQ(fs::status(scratch / "setup.exe").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec |
                  fs::perms::group_read | fs::perms::group_exec)
        << "execute where read, nothing more";
}

// The real program, copied into a prefix of its own: bin/tevo-build finds
// share/tevo/ beside it, and says where it looked when nothing is there.
TEST_F(SetupCommandTest, InstalledToolFindsItsDataFolder)
{
    // The steps below build on each other: every run uses the same prefix and gets as far as the
    // next program that is missing or of the wrong kind.
    const std::string prefix = scratch / "prefix";
    fs::create_directories(prefix + "/bin");
    // A copy, so that the running program's own path lies in the prefix and not in the build tree,
    // whose folders would otherwise be searched first.
    fs::copy_file(TEVO_BUILD_PROGRAM, prefix + "/bin/tevo-build");
    // Neither --stub nor --arch is given, so both programs must be found by the tool and the setup
    // is x86 by default. The quotes keep paths with spaces whole in the shell.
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

    // With an x86 stub in place the search for it succeeds, and the run now stops at the
    // uninstaller.
    WriteBytes(prefix + "/share/tevo/tevo-stub.exe", pe_test::TestStubImage(false));
    out = RunProgram(command, code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("no uninstaller: no tevo-uninstall.exe found (looked in " + prefix +
                       "/share/tevo); pass --uninstaller FILE or --no-uninstaller"),
              std::string::npos)
        << out;

    const std::vector<uint8_t> uninstaller = pe_test::TestProgram(false, BytesOf("x86 uninstaller"));
    WriteBytes(prefix + "/share/tevo/tevo-uninstall.exe", uninstaller);
    out = RunProgram(command, code);
    ASSERT_EQ(code, 0) << out;
    const std::string list = "'" + prefix + "/bin/tevo-build' list '" + (scratch / "setup.exe") + "'";
    std::string listing = RunProgram(list, code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(listing.find("NODE_UNINSTALLER"), std::string::npos) << listing;
    // The listing must show the size of the file just placed in share/tevo, which ties the packed
    // uninstaller to the one that was found.
    EXPECT_NE(listing.find("expanded " + std::to_string(uninstaller.size())), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("docs\\readme.txt"), std::string::npos) << listing;
    // The machine field follows the signature at 0x80, low byte first: 0x014C for i386 puts 0x4C
    // at 0x84. The x64 setup at the end has 0x8664, hence 0x64.
    EXPECT_EQ(ReadBytes(scratch / "setup.exe")[0x84], 0x4C) << "an i386 program";

    // --arch x64: the 64-bit programs in share/tevo/x64/, and nothing else.
    const std::string x64 = command + " --arch x64";
    // Both x86 programs are still in share/tevo, yet they are not taken as a substitute.
    out = RunProgram(x64, code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "tevo-build setup: no installer stub: no 64-bit tevo-stub.exe found (looked in " +
                       prefix +
                       "/share/tevo/x64); pass --stub FILE (the installer stub, tevo-stub.exe)\n");
    // The search goes by file name, so this x86 stub is found in the x64 folder; the check of its
    // architecture afterwards refuses it.
    WriteBytes(prefix + "/share/tevo/x64/tevo-stub.exe", pe_test::TestStubImage(false));
    out = RunProgram(x64, code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("x64/tevo-stub.exe: the installer stub is x86 but --arch is x64"),
              std::string::npos)
        << "a mixed-up install says so: " << out;
    WriteBytes(prefix + "/share/tevo/x64/tevo-stub.exe", pe_test::TestStubImage(true));
    // Now the stub is right and the x86 uninstaller is in the wrong folder, so the run gets past
    // the stub and fails while packing.
    WriteBytes(prefix + "/share/tevo/x64/tevo-uninstall.exe", uninstaller);
    out = RunProgram(x64, code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("x64/tevo-uninstall.exe: a 32-bit (x86) program, but the setup is x64"),
              std::string::npos)
        << out;
    WriteBytes(prefix + "/share/tevo/x64/tevo-uninstall.exe", pe_test::TestProgram(true));
    out = RunProgram(x64, code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(ReadBytes(scratch / "setup.exe")[0x84], 0x64) << "an x86-64 program";
}

// The output is compared whole, so --version may print this one line and nothing else.
TEST(TevoBuildVersion, PrintsTheProjectVersion)
{
    int code = 0;
    EXPECT_EQ(RunProgram(std::string("'") + TEVO_BUILD_PROGRAM + "' --version", code),
              std::string("tevo-build ") + TEVO_VERSION + "\n");
    EXPECT_EQ(code, 0);
}

}  // namespace
