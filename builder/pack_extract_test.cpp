// pack -> list -> extract round trips over a table of folders, and the
// errors pack reports for bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "tests/util/command_test_util.h"
#include "tests/util/sample_bytes_test_util.h"
#include "tests/util/pe_image_test_util.h"

namespace {

using Tree = std::map<std::string, std::vector<uint8_t>>;

// A tree maps paths below the packed folder to file contents. It can hold an empty file but not an
// empty folder.
struct FolderCase {
    const char* name;
    Tree files;
};

// 13 is odd, so i * 13 taken modulo 256 meets every byte value once in each block of 256. The i /
// 256 term shifts each block by one: v[0] is 0, v[1] is 13 and v[256] is 1, so the 16 blocks are
// not plain repeats.
std::vector<uint8_t> AllByteValues()
{
    std::vector<uint8_t> v(4096);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = uint8_t(i * 13 + i / 256);
    return v;
}

// Gathers the extremes: no file at all, an empty file, a file five folders deep, noise, one value
// repeated, every value present, and two lengths that differ by one byte.
std::vector<FolderCase> FolderCases()
{
    return {
        {"no files", {}},
        {"one empty file", {{"empty.txt", {}}}},
        {"text and binary",
         {{"readme.txt", BytesOf("Read me.\r\n")},
          {"bin/app.exe", PseudoRandomBytes(5000, 1, 16)},
          {"bin/data/words.txt", WordSoup(40000, 2)}}},
        {"nested folders",
         {{"a/b/c/d/e/deep.txt", BytesOf("deep")},
          {"a/top.txt", BytesOf("top")},
          {"z.txt", BytesOf("z")},
          {"a/b/empty", {}}}},
        {"incompressible", {{"noise.bin", PseudoRandomBytes(70000, 3)}}},
        {"one-value alphabet", {{"zeros.bin", std::vector<uint8_t>(100000, 0)}}},
        {"all 256 values", {{"all.bin", AllByteValues()}}},
        {"exactly 32 and 33 bytes",
         {{"32.bin", std::vector<uint8_t>(32, 'a')}, {"33.bin", std::vector<uint8_t>(33, 'a')}}},
    };
}

struct Packed {
    ScratchFolder dir;
    std::string package() const { return dir / "out.pkg"; }
};

// Writes the inputs into dir, runs pack on them and returns its exit code. The inputs stay in dir
// for the caller to compare with or pack again, and files already in its "files" folder are packed
// too, since nothing is cleared first.
int Pack(const ScratchFolder& dir, const Tree& files, const std::string& level,
         bool withExtras = true)
{
    // No tree here holds a.exe, yet pack is expected to succeed: the script check looks at how a
    // path is written, not at whether the file is there.
    WriteBytes(dir / "script.txt", BytesOf("appname=Demo\r\ntitle=Demo App\r\nicon=a.exe,A\r\n"));
    WriteBytes(dir / "license.txt", WordSoup(3000, 9));
    WriteBytes(dir / "uninst.exe", pe_test::TestProgram(false, PseudoRandomBytes(2000, 4, 64)));
    // An empty tree writes no file that would bring the folder into being, and pack refuses a
    // missing folder.
    fs::create_directories(dir.path / "files");
    for (const auto& f : files)
        WriteBytes(dir / ("files/" + f.first), f.second);
    // The seed is fixed because pack otherwise draws a random one, and two runs over the same
    // inputs would then differ.
    std::vector<std::string> args = {"pack",    "--script",     dir / "script.txt",
                                     "--files", dir / "files",  "--seed",
                                     "12345",   "--level",      level,
                                     "-o",      dir / "out.pkg"};
    if (!withExtras)
        args.push_back("--no-license");
    if (withExtras) {
        for (std::string a : std::vector<std::string>{"--license", dir / "license.txt",
                                                      "--uninstaller", dir / "uninst.exe"})
            args.push_back(a);
    } else {
        // With neither uninstaller option given, pack looks for the shipped program and adds it,
        // which would put a second file beside the script on extraction.
        args.push_back("--no-uninstaller");  // not even the shipped one
    }
    return RunTevoBuild(args);
}

// Eight trees at three levels make 24 round trips, each in a fresh scratch folder so that nothing
// extracted earlier can stand in for a missing file.
TEST(PackExtract, RoundTripsEveryFolderAtEveryLevel)
{
    for (const FolderCase& c : FolderCases()) {
        for (const char* level : {"store", "fast", "best"}) {
            SCOPED_TRACE(std::string(c.name) + " at " + level);
            ScratchFolder dir;
            ASSERT_EQ(Pack(dir, c.files, level), 0);
            std::string listing;
            EXPECT_EQ(RunTevoBuild({"list", dir / "out.pkg"}, &listing), 0) << listing;
            ASSERT_EQ(RunTevoBuild({"extract", dir / "out.pkg", dir / "x"}), 0);
            // Extraction puts the packed folder under "files/" and the other inputs beside it
            // under fixed names; the uninstaller comes back as uninstaller.bin, whatever it was
            // called on disk.
            Tree expected;
            for (const auto& f : c.files)
                expected["files/" + f.first] = f.second;
            expected["script.txt"] = ReadBytes(dir / "script.txt");
            expected["license.txt"] = ReadBytes(dir / "license.txt");
            expected["uninstaller.bin"] = ReadBytes(dir / "uninst.exe");
            // Whole trees are compared, so a file too many fails as surely as a missing or altered
            // one.
            EXPECT_EQ(ReadTree(dir.path / "x"), expected);
        }
    }
}

TEST(PackExtract, OnlyTheScriptIsRequired)
{
    ScratchFolder dir;
    ASSERT_EQ(Pack(dir, {}, "best", false), 0);
    ASSERT_EQ(RunTevoBuild({"extract", dir / "out.pkg", dir / "x"}), 0);
    Tree got = ReadTree(dir.path / "x");
    // One entry in total, and that entry being script.txt, together rule out an empty licence or
    // uninstaller file.
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(got.count("script.txt"), 1u);
}

TEST(Pack, ListsFilesOfAFolderBeforeItsSubfoldersAndKeepsTheScriptBytes)
{
    ScratchFolder dir;
    // Chosen so that the package order differs from a plain sort of the paths, which would put
    // a/a/y.txt before a/z.txt and c.txt last.
    Tree files = {{"b/x.txt", BytesOf("1")},   {"a.txt", BytesOf("2")},
                  {"c.txt", BytesOf("3")},     {"a/z.txt", BytesOf("4")},
                  {"a/a/y.txt", BytesOf("5")}, {"b/w.txt", BytesOf("6")}};
    ASSERT_EQ(Pack(dir, files, "best"), 0);
    std::string listing;
    ASSERT_EQ(RunTevoBuild({"list", dir / "out.pkg"}, &listing), 0);
    std::vector<std::string> order;
    // Collects the first quoted text after each NODE_FILE, which is the file's path. Searching on
    // from at + 1 keeps the same entry from being found again.
    for (size_t at = listing.find("NODE_FILE"); at != std::string::npos;
         at = listing.find("NODE_FILE", at + 1)) {
        // close is initialised after open and starts one past it, so it finds the closing quote;
        // the substring then leaves both quotes out.
        size_t open = listing.find('"', at), close = listing.find('"', open + 1);
        order.push_back(listing.substr(open + 1, close - open - 1));
    }
    // Within each folder the files come first, sorted by name, then its subfolders: "a\\z.txt"
    // precedes "a\\a\\y.txt". Paths are stored with backslashes although the disk uses slashes.
    EXPECT_EQ(order, (std::vector<std::string>{"a.txt", "c.txt", "a\\z.txt", "a\\a\\y.txt",
                                               "b\\w.txt", "b\\x.txt"}));
    EXPECT_NE(listing.find("key 1 NODE_SCRIPT"), std::string::npos);
    EXPECT_LT(listing.find("NODE_SCRIPT"), listing.find("NODE_LICENSE"));
    EXPECT_LT(listing.find("NODE_LICENSE"), listing.find("NODE_UNINSTALLER"));
}

TEST(Pack, SameSeedSameBytesOtherSeedOtherBytes)
{
    // Two folders with different paths must give equal packages, so where the inputs lie on disk
    // may not show in the bytes.
    ScratchFolder a, b;
    Tree files = {{"f.txt", WordSoup(5000, 1)}};
    ASSERT_EQ(Pack(a, files, "best"), 0);
    ASSERT_EQ(Pack(b, files, "best"), 0);
    EXPECT_EQ(ReadBytes(a / "out.pkg"), ReadBytes(b / "out.pkg"));
    // Packs the first folder's script and files again under another seed, written in hex, into a
    // second package beside the first so both can be read.
    ASSERT_EQ(RunTevoBuild({"pack", "--no-license", "--script", a / "script.txt", "--files",
                            a / "files", "--seed", "0x10", "-o", a / "other.pkg"}),
              0);
    std::vector<uint8_t> one = ReadBytes(a / "out.pkg"), other = ReadBytes(a / "other.pkg");
    // The seed 0x10 is 16, and it is expected to stand in the package as the byte at offset 4.
    EXPECT_EQ(other[4], 0x10);
    // The 20 bytes compared start at offset 8, past the byte checked above, so the stored seed
    // itself cannot be what makes them differ.
    EXPECT_NE(std::vector<uint8_t>(one.begin() + 8, one.begin() + 28),
              std::vector<uint8_t>(other.begin() + 8, other.begin() + 28));
}

struct BadPack {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the scratch folder
    // 2 is for a command line that is wrong in itself, 1 for inputs or an output that turn out
    // unusable.
    int exitCode;
    const char* message;  // part of what stderr must say
};

TEST(Pack, RefusesBadInputWithOneLineAndLeavesNoOutput)
{
    // The two seeds lie just outside the range on either side: 4294967296 is 2^32, one above the
    // largest, and -1 is below zero. "--fast" is refused because fast is a value of --level, not
    // an option.
    const std::vector<BadPack> cases = {
        {"missing script",
         {"--script", "@/nope.txt", "--files", "@/files", "-o", "@/out.pkg"},
         1,
         "nope.txt"},
        {"missing folder",
         {"--script", "@/script.txt", "--files", "@/nofolder", "-o", "@/out.pkg"},
         1,
         "nofolder"},
        {"folder is a file",
         {"--script", "@/script.txt", "--files", "@/script.txt", "-o", "@/out.pkg"},
         1,
         "not a folder"},
        {"missing licence",
         {"--script", "@/script.txt", "--files", "@/files", "--license", "@/l", "-o", "@/out.pkg"},
         1,
         "@/l"},
        {"script is a folder",
         {"--script", "@/files", "--files", "@/files", "-o", "@/out.pkg"},
         1,
         "not a regular file"},
        {"output folder missing",
         {"--script", "@/script.txt", "--files", "@/files", "-o", "@/no/out.pkg"},
         1,
         "no/out.pkg"},
        {"no -o", {"--script", "@/script.txt", "--files", "@/files"}, 2, "missing -o"},
        {"no --script", {"--files", "@/files", "-o", "@/out.pkg"}, 2, "missing --script"},
        {"bad level",
         {"--script", "@/script.txt", "--files", "@/files", "--level", "max", "-o", "@/out.pkg"},
         2,
         "--level"},
        {"bad seed",
         {"--script", "@/script.txt", "--files", "@/files", "--seed", "4294967296", "-o",
          "@/out.pkg"},
         2,
         "--seed"},
        {"negative seed",
         {"--script", "@/script.txt", "--files", "@/files", "--seed", "-1", "-o", "@/out.pkg"},
         2,
         "--seed"},
        {"unknown option",
         {"--script", "@/script.txt", "--files", "@/files", "--fast", "-o", "@/out.pkg"},
         2,
         "--fast"},
        {"value missing",
         {"--script", "@/script.txt", "--files", "@/files", "-o"},
         2,
         "needs a value"},
    };
    for (const BadPack& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        // A good script and a file are there for every case, so the only thing wrong is what the
        // case names. nope.txt, nofolder, l and no are never created.
        WriteBytes(dir / "script.txt", BytesOf("appname=x\n"));
        WriteBytes(dir / "files/f.txt", BytesOf("f"));
        std::vector<std::string> args = {"pack", "--no-license"};
        for (std::string a : c.args)
            args.push_back(a[0] == '@' ? dir.path.string() + a.substr(1) : a);
        std::string out;
        EXPECT_EQ(RunTevoBuild(args, &out), c.exitCode) << out;
        // A message may start with "@" too. "@/l" becomes the full path, as a bare "/l" could
        // match by chance in some other path.
        std::string message = c.message[0] == '@' ? dir.path.string() + (c.message + 1) : c.message;
        EXPECT_NE(out.find(message), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(dir.path / "out.pkg"));
        // A failed run must clean up after itself, so the folder is searched for half-written
        // output under any name with ".tmp" in it.
        for (const auto& e : fs::directory_iterator(dir.path))  // no temporary left behind
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

TEST(Pack, RefusesNamesWindowsCannotHold)
{
    // Each name breaks a Windows rule: a colon, a backslash, a question mark, a final dot, a
    // device name, a device name in lower case with an extension, and a control character. The
    // test needs a file system that can hold them.
    for (const char* name :
         {"a:b.txt", "back\\slash", "what?", "trailing.", "CON", "nul.txt", "tab\there"}) {
        SCOPED_TRACE(name);
        ScratchFolder dir;
        WriteBytes(dir / "script.txt", BytesOf("appname=x\n"));
        // The name lies one folder down, so the check has to reach below the top of the packed
        // folder.
        WriteBytes(dir / (std::string("files/sub/") + name), BytesOf("x"));
        std::string out;
        EXPECT_EQ(RunTevoBuild({"pack", "--no-license", "--script", dir / "script.txt", "--files",
                                dir / "files", "-o", dir / "out.pkg"},
                               &out),
                  1);
        EXPECT_NE(out.find("cannot be installed on Windows"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(dir.path / "out.pkg"));
    }
}

TEST(Pack, ChecksTheScriptAndFailsOnWarningsOnlyWhenStrict)
{
    ScratchFolder dir;
    WriteBytes(dir / "script.txt", BytesOf("appname=x\nnot an entry\n"));
    fs::create_directories(dir.path / "files");
    std::vector<std::string> args = {"pack",    "--no-license", "--script", dir / "script.txt",
                                     "--files", dir / "files",  "-o",       dir / "out.pkg"};
    std::string out;
    EXPECT_EQ(RunTevoBuild(args, &out), 0);
    EXPECT_NE(out.find("script.txt:2: warning"), std::string::npos) << out;
    // The first run did write a package; left in place, it would make the last check fail even
    // when the strict run writes nothing.
    fs::remove(dir.path / "out.pkg");
    // Strict turns the same warning into exit code 1 before any node is queued or coded.
    args.push_back("--strict");
    EXPECT_EQ(RunTevoBuild(args, &out), 1);
    EXPECT_FALSE(fs::exists(dir.path / "out.pkg"));
}

// Sparse files: over 4 GiB on paper, nothing on disk.
TEST(Pack, RefusesFilesAndPackagesOver4GiB)
{
    ScratchFolder dir;
    WriteBytes(dir / "script.txt", BytesOf("appname=x\n"));
    WriteBytes(dir / "files/big.bin", {});
    // 2^32 is exactly 4 GiB, so this size is one byte over. Growing the file this way writes no
    // data.
    fs::resize_file(dir.path / "files/big.bin", (uint64_t(1) << 32) + 1);
    std::string out;
    EXPECT_EQ(RunTevoBuild({"pack", "--no-license", "--script", dir / "script.txt", "--files",
                            dir / "files", "-o", dir / "out.pkg"},
                           &out),
              1);
    EXPECT_NE(out.find("big.bin: larger than 4 GiB"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir.path / "out.pkg"));
    // The same file now serves as the package to read: list and extract have to turn it away for
    // its size as well.
    EXPECT_EQ(RunTevoBuild({"list", dir / "files/big.bin"}, &out), 1);
    EXPECT_NE(out.find("big.bin: larger than 4 GiB"), std::string::npos) << out;
    EXPECT_EQ(RunTevoBuild({"extract", dir / "files/big.bin", dir / "x"}, &out), 1);
    // The refusal must come before extract creates its target folder.
    EXPECT_FALSE(fs::exists(dir.path / "x"));
}

TEST(Pack, AFailedPackKeepsTheOldPackage)
{
    ScratchFolder dir;
    ASSERT_EQ(Pack(dir, {{"f.txt", BytesOf("f")}}, "best"), 0);
    std::vector<uint8_t> before = ReadBytes(dir / "out.pkg");
    // Put straight into the folder that Pack uses. The second call passes an empty tree but
    // removes nothing, so pack meets this name, which Windows cannot hold, and fails.
    WriteBytes(dir / "files/bad:name", BytesOf("x"));
    EXPECT_EQ(Pack(dir, {}, "best"), 1);
    // The output path is the same for both runs, so a failing run that opened or truncated it
    // early would show here.
    EXPECT_EQ(ReadBytes(dir / "out.pkg"), before);
}

TEST(Pack, UnreadableFolderIsReported)
{
    // Permission bits do not stop root, so the folder would be read and the expected failure would
    // not come.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    ScratchFolder dir;
    WriteBytes(dir / "script.txt", BytesOf("appname=x\n"));
    WriteBytes(dir / "files/locked/f.txt", BytesOf("x"));
    chmod((dir / "files/locked").c_str(), 0);
    std::string out;
    EXPECT_EQ(RunTevoBuild({"pack", "--no-license", "--script", dir / "script.txt", "--files",
                            dir / "files", "-o", dir / "out.pkg"},
                           &out),
              1);
    // Access is given back before the last check, so the scratch folder can be listed and removed
    // whatever the outcome.
    chmod((dir / "files/locked").c_str(), 0755);
    EXPECT_NE(out.find("locked: cannot read folder"), std::string::npos) << out;
}

TEST(Commands, HelpAndUsage)
{
    for (const char* command : {"pack", "list", "extract"}) {
        std::string out;
        EXPECT_EQ(RunTevoBuild({command, "--help"}, &out), 0);
        EXPECT_NE(out.find(std::string("usage: tevo-build ") + command), std::string::npos);
    }
    // Missing operands are a usage error, exit code 2, while the well-formed command below that
    // names an absent package ends with 1.
    EXPECT_EQ(RunTevoBuild({"list"}), 2);
    EXPECT_EQ(RunTevoBuild({"extract", "only-one"}), 2);
    std::string out;
    EXPECT_EQ(RunTevoBuild({"list", "/nonexistent/pkg"}, &out), 1);
    EXPECT_NE(out.find("/nonexistent/pkg: cannot open"), std::string::npos) << out;
}

// A usage error is the problem in one line and where the options are told,
// not the whole help, for every command and every way of getting it wrong.
TEST(Commands, UsageErrorIsOneLineAndAPointerToHelp)
{
    // The files named here need not exist, so exit code 2 also shows that the command line is
    // judged before they are opened. The pack cases with a bad value give --no-uninstaller,
    // because a note about a missing shipped uninstaller would otherwise come first and add a
    // line.
    const std::vector<std::vector<std::string>> cases = {
        {"pack", "--files", "d", "-o", "p.pkg"},
        {"pack", "--no-uninstaller", "--script", "s", "--files", "d", "-o", "p.pkg", "--level",
         "huge"},
        {"pack", "--no-uninstaller", "--script", "s", "--files", "d", "-o", "p.pkg", "--jobs", "0"},
        {"setup", "--script", "s", "--files", "d", "--bogus"},
        {"setup", "--script", "s", "--files", "d", "-o", "s.exe", "--uninstaller", "u",
         "--no-uninstaller"},
        {"embed", "--arch", "x32", "p.pkg", "-o", "s.exe"},
        {"list"},
        {"extract", "only-one"},
        {"extract", "p.pkg", "dir", "--codepage", "1"},
    };
    for (const auto& args : cases) {
        std::string out;
        EXPECT_EQ(RunTevoBuild(args, &out), 2) << ::testing::PrintToString(args);
        const std::string pointer = "Run 'tevo-build " + args[0] + " --help' for the options.\n";
        EXPECT_EQ(out.find("tevo-build " + args[0] + ": "), 0u) << out;
        // What follows the first newline must be exactly as long as the pointer. With the search
        // below, that leaves one line for the problem, then the pointer, and nothing else.
        EXPECT_EQ(out.find('\n') + 1 + pointer.size(), out.size()) << out;
        EXPECT_NE(out.find(pointer), std::string::npos) << out;
    }
}

// pack and setup describe every option they share in the same words, from
// the same table; only the name of what they write (and so the wrapping) differs.
TEST(Commands, PackAndSetupHelpAgree)
{
    std::string pack, setup;
    ASSERT_EQ(RunTevoBuild({"pack", "--help"}, &pack), 0);
    ASSERT_EQ(RunTevoBuild({"setup", "--help"}, &setup), 0);
    // The option descriptions, OUT for the output's name, words one blank apart.
    auto options = [](std::string help, const std::string& output) {
        // Ends because "OUT" contains neither of the names replaced. The help text is passed by
        // value, so the caller's copy stays whole for the checks after it.
        for (size_t at; (at = help.find(output)) != std::string::npos;)
            help.replace(at, output.size(), "OUT");
        size_t stub = help.find("\n  --stub");  // setup alone takes the stub
        // Cuts from the newline before --stub up to the newline before the next option. The search
        // starts at stub + 1, or it would find the --stub entry itself and erase nothing.
        if (stub != std::string::npos)
            help.erase(stub, help.find("\n  -", stub + 1) - stub);
        // Starts at --script, which drops the usage lines above the options, where the two
        // commands may differ. Reading word by word then evens out blanks and line breaks.
        std::istringstream in(help.substr(help.find("\n  --script")));
        std::string word, words;
        while (in >> word)
            words += word + " ";
        return words;
    };
    // Makes sure setup's help has the entry that the comparison takes out.
    EXPECT_NE(setup.find("\n  --stub FILE"), std::string::npos) << setup;
    EXPECT_EQ(options(pack, "PACKAGE"), options(setup, "SETUP"));
    // Two texts can agree and still both lack an option, so a few are looked for by name.
    for (const char* option : {"--no-checksum", "--strict", "--codepage", "-o"})
        EXPECT_NE(pack.find(option), std::string::npos) << option;
}

}  // namespace
