// What pack, extract and list refuse or warn about, met as a new user meets
// it: through the real commands, with the inputs intact and nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tests/util/command_test_util.h"
#include "builder/pack/inputs.h"
#include "tests/util/pe_image_test_util.h"
#include "tests/util/sample_bytes_test_util.h"

namespace {

// A folder with a script, a licence and an application folder; "@" in an
// argument stands for the folder.
struct Project {
    // dir / name gives a string, for arguments and messages; dir.path is the filesystem path that
    // the fs:: calls take.
    ScratchFolder dir;
    // The default script gives no warning, as its icon= program is the app.exe written below. So a
    // case with --strict fails for what it changes and not for the project itself.
    Project(const std::string& script = "appname=App\r\ntitle=App 1.0\r\nicon=app.exe,App\r\n")
    {
        WriteBytes(dir / "script.txt", BytesOf(script));
        WriteBytes(dir / "licence.txt", BytesOf("Use it well.\r\n"));
        WriteBytes(dir / "files/app.exe", BytesOf("MZ app"));
        // The docs folder is there for the cases that collide with it: a file "Docs" and the line
        // del=DOCS.
        WriteBytes(dir / "files/docs/readme.txt", BytesOf("read me"));
    }
    // "@/out.pkg" becomes the folder's path followed by "/out.pkg". An "@" further on is left
    // alone, and an empty argument comes back unchanged, as arg[0] of an empty string is a zero
    // character.
    std::string At(const std::string& arg) const
    {
        return arg[0] == '@' ? dir.path.string() + arg.substr(1) : arg;
    }
    // Gives the arguments of a pack run that succeeds with the default project. The extra ones
    // come after the fixed ones, and -o with its value is the last pair; tests that edit the list
    // rely on this order.
    std::vector<std::string> Pack(std::vector<std::string> extra,
                                  const std::string& output = "@/out.pkg") const
    {
        // Tests reach into this list by position: 5 and 6 are --license and its value, 8 is the
        // seed and 9 is -q. A new argument has to go behind these. The fixed seed makes two runs
        // over equal inputs comparable byte for byte; without --seed it would be random.
        std::vector<std::string> args = {"pack",        "--script",  At("@/script.txt"),  "--files",
                                         At("@/files"), "--license", At("@/licence.txt"), "--seed",
                                         "7",           "-q"};
        args.push_back("--no-uninstaller");  // no note about the shipped one
        for (const std::string& a : extra)
            args.push_back(At(a));
        args.push_back("-o");
        args.push_back(At(output));
        return args;
    }
    // Maps the files of the whole folder to their bytes, so two equal snapshots mean that no file
    // was added, changed or removed between them.
    std::map<std::string, std::vector<uint8_t>> Snapshot() const { return ReadTree(dir.path); }
};

struct Refusal {
    // Shown when the case fails; the text "no licence" also selects a special step in the loop
    // below.
    const char* what;
    std::string script;                      // empty: the default script
    std::vector<std::string> extra;          // more pack arguments
    std::map<std::string, std::string> add;  // more files: path below the project -> contents
    std::string output;                      // empty: @/out.pkg
    const char* says;
    int code = 1;  // 2 for a usage error
};

TEST(PackGuards, RefusesWithOneLineNamingTheFileAndWritesNothing)
{
    // Entries leave a field empty where they need no change. A literal is broken after \xB3
    // because a hex escape takes all the hex digits that follow, so "\xB3d" would be read as one
    // number. The two bytes C5 81 are U+0141 in UTF-8: 0x05 << 6 | 0x01 = 0x141.
    const std::vector<Refusal> cases = {
        {"no licence",
         "",
         {},
         {},
         "",
         "no --license given: a setup without a licence ends at its first step"},
        {"empty appname", "appname=\r\n", {}, {}, "", "script.txt:1: appname \"\" is empty"},
        {"scope=user without the feature node",
         "appname=App\r\nscope=user\r\n",
         {"--classic"},
         {},
         "",
         "script.txt: scope=user needs the feature node, which --classic leaves out"},
        {"appname climbs out",
         "title=T\r\nappname=..\\..\\Windows\r\n",
         {},
         {},
         "",
         "script.txt:2: appname"},
        {"appname ..", "appname=..\r\n", {}, {}, "", "or \"..\" name"},
        {"appname .", "appname=.\r\n", {}, {}, "", "or \"..\" name"},
        {"appname with slash", "appname=My/App\r\n", {}, {}, "", "separator"},
        {"appname with colon", "appname=A:B\r\n", {}, {}, "", "colon"},
        {"appname CON", "appname=CON\r\n", {}, {}, "", "reserved device name"},
        {"appname com1.txt", "appname=com1.txt\r\n", {}, {}, "", "reserved device name"},
        {"appname trailing dot", "appname=App.\r\n", {}, {}, "", "ends in a dot or blank"},
        {"appname trailing blank", "appname=App \r\n", {}, {}, "", "ends in a dot or blank"},
        {"appname forbidden character",
         "appname=Why?\r\n",
         {},
         {},
         "",
         "not allowed in Windows names"},
        {"names differing in case",
         "",
         {},
         {{"files/Readme.txt", "a"}, {"files/README.TXT", "b"}},
         "",
         "\"README.TXT\" and \"Readme.txt\": paths that differ only in letter case"},
        {"file and folder differing in case",
         "",
         {},
         {{"files/Docs", "a"}},
         "",
         "\"Docs\" and the folder \"docs\""},
        {"output is the script", "", {}, {}, "@/script.txt", "is the input"},
        {"output is the licence by another name",
         "",
         {},
         {},
         "@/files/../licence.txt",
         "is the input"},
        {"output inside the folder",
         "",
         {},
         {},
         "@/files/docs/out.pkg",
         "lies inside the folder being packed"},
        {"output inside the folder through ..",
         "",
         {},
         {},
         "@/files/docs/../out.pkg",
         "lies inside the folder"},
        {"script not in the code page",
         "appname=App\r\ntitle=\xC5\x81\xC3\xB3"
         "d\xC5\xBA\r\n",
         {"--codepage", "1252"},
         {},
         "",
         "script.txt:2: \"\xC5\x81\" (U+0141) cannot be written in code page 1252"},
        {"script not UTF-8",
         "appname=App\r\ntitle=Caf\xE9\r\n",
         {},
         {},
         "",
         "script.txt:2: byte 0xE9 is not UTF-8"},
        {"file name not in the code page",
         "",
         {"--codepage", "1252"},
         {{"files/\xC5\x81\xC3\xB3"
           "d\xC5\xBA.txt",
           "x"}},
         "",
         "d\xC5\xBA.txt: name \"\xC5\x81\" (U+0141) cannot be written"},
        {"unknown code page",
         "",
         {"--codepage", "437"},
         {},
         "",
         "--codepage must be utf-8, 874",
         2},
        // The setup writes its uninstall log under this name, in any case.
        {"a payload file named like the uninstall log",
         "",
         {},
         {{"files/UnInstall.INF", "x"}},
         "",
         "UnInstall.INF: a file named uninstall.inf at the top of the folder"},
        // del= lines the uninstaller cannot carry out, refused with --strict.
        {"del= with a wildcard",
         "appname=App\r\ndel=*.log\r\n",
         {"--strict"},
         {},
         "",
         "script.txt:2: warning: del= path \"*.log\" holds a wildcard"},
        {"empty del=", "appname=App\r\ndel=\r\n", {"--strict"}, {}, "", "del= names no file"},
        {"del= ending in a separator",
         "appname=App\r\ndel=logs\\\r\n",
         {"--strict"},
         {},
         "",
         "ends in a separator"},
        {"del= naming a folder of the package",
         "appname=App\r\ndel=DOCS\r\n",
         {"--strict"},
         {},
         "",
         "script.txt:2: warning: del= path \"DOCS\" is a folder of the package"},
        {"strict makes warnings fail",
         "appname=App\r\nicon=nothere.exe\r\n",
         {"--strict"},
         {},
         "",
         "warning(s) with --strict"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        if (!c.script.empty())
            WriteBytes(p.dir / "script.txt", BytesOf(c.script));
        // The cases with names that differ in letter case need a file system that tells them
        // apart; elsewhere the second file would overwrite the first.
        for (const auto& f : c.add)
            WriteBytes(p.dir / f.first, BytesOf(f.second));
        std::vector<std::string> args = p.Pack(c.extra, c.output.empty() ? "@/out.pkg" : c.output);
        // Takes out --license and its path, elements 5 and 6; the end of the range is not erased.
        if (std::string(c.what) == "no licence")
            args.erase(args.begin() + 5, args.begin() + 7);
        // Taken after the case's own files are in place, so that a difference later comes from the
        // command.
        const auto before = p.Snapshot();
        std::string out;
        EXPECT_EQ(RunTevoBuild(args, &out), c.code) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // Position 0: the refusal, with the command's name, is the first thing printed.
        EXPECT_EQ(out.find("tevo-build pack: "), 0u) << out;
        EXPECT_EQ(p.Snapshot(), before) << "inputs intact, nothing written";
    }
}

TEST(PackGuards, OutputInsideTheFolderThroughALinkIsRefused)
{
    Project p;
    // The text of alias/out.pkg does not begin with the packed folder's path, so the check has to
    // follow the link to see where the output would land.
    fs::create_directory_symlink(p.dir.path / "files", p.dir.path / "alias");
    const auto before = p.Snapshot();
    std::string out;
    EXPECT_EQ(RunTevoBuild(p.Pack({}, "@/alias/out.pkg"), &out), 1);
    EXPECT_NE(out.find("lies inside the folder being packed"), std::string::npos) << out;
    // A hard link to the script is the script.
    fs::create_hard_link(p.dir.path / "script.txt", p.dir.path / "same.txt");
    // Here the two paths differ even when resolved, so the check has to compare the files
    // themselves and not their names.
    EXPECT_EQ(RunTevoBuild(p.Pack({}, "@/same.txt"), &out), 1);
    EXPECT_NE(out.find("is the input"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(p.dir.path / "files/out.pkg"));
    EXPECT_EQ(ReadBytes(p.dir / "script.txt"), ReadBytes(p.dir / "same.txt"));
    (void)before;
}

TEST(PackGuards, InputsThatAreNotRegularFilesAreRefusedWithoutOpening)
{
    Project p;
    ASSERT_EQ(mkfifo((p.dir / "fifo").c_str(), 0600), 0);
    // Opening a FIFO for reading would wait for a writer for ever.
    for (const char* option : {"--script", "--license", "--uninstaller"}) {
        SCOPED_TRACE(option);
        std::vector<std::string> args = p.Pack({});
        bool replaced = false;
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == option)
                args[i + 1] = p.dir / "fifo", replaced = true;
        // The default list has no --uninstaller, so it is added here, in exchange for
        // --no-uninstaller.
        if (!replaced) {
            args.erase(std::find(args.begin(), args.end(), "--no-uninstaller"));
            args.insert(args.end() - 2, {option, p.dir / "fifo"});
        }
        std::string out;
        EXPECT_EQ(RunTevoBuild(args, &out), 1);
        EXPECT_NE(out.find("fifo: is a FIFO, not a regular file"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(p.dir.path / "out.pkg"));
    }
    std::string out;
    EXPECT_EQ(RunTevoBuild({"list", p.dir / "fifo"}, &out), 1);
    EXPECT_NE(out.find("not a regular file"), std::string::npos) << out;
}

TEST(PackGuards, WarningsNameThePathAndFailOnlyWithStrict)
{
    Project p("appname=App\r\nicon=bin\\nothere.exe /x,Missing\r\nicon=APP.EXE,Found\r\n");
    // These are 245 characters, which with the 26 of the install folder's path make 271 and pass
    // the limit of 259. Both parts stay below 255, the most that common file systems take for one
    // name.
    const std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e') + ".txt";
    WriteBytes(p.dir / ("files/" + deep), BytesOf("deep"));
    // A second scratch folder, so that the link's target is really outside the one being packed.
    ScratchFolder outside;
    WriteBytes(outside / "id_rsa", BytesOf("private"));
    fs::create_symlink(outside.path / "id_rsa", p.dir.path / "files/key");
    std::string out;
    // Exit code 0: without --strict the package is made in spite of the warnings.
    ASSERT_EQ(RunTevoBuild(p.Pack({}), &out), 0) << out;
    EXPECT_NE(
        out.find(
            "script.txt:2: warning: icon= program \"bin\\nothere.exe\" is not a file of the package"),
        std::string::npos)
        << out;
    EXPECT_EQ(out.find("APP.EXE"), std::string::npos) << "found in another case: " << out;
    EXPECT_NE(out.find(".txt: warning: installs as C:\\Program Files\\tEvo\\App\\" +
                       std::string(120, 'd')),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("over Windows' limit of 259"), std::string::npos) << out;
    EXPECT_NE(out.find("files/key: warning: symbolic link to " + (outside / "id_rsa") +
                       ", outside the folder"),
              std::string::npos)
        << out;
    // The first run's package has to go, or the check after the strict run would find it.
    fs::remove(p.dir.path / "out.pkg");
    EXPECT_EQ(RunTevoBuild(p.Pack({"--strict"}), &out), 1);
    EXPECT_FALSE(fs::exists(p.dir.path / "out.pkg"));
}

// Files that a 32-bit setup could not hold in memory beside its package: a
// sparse 3.8 GiB file, so the refusal (with --strict) comes before any of it
// is read or coded.
TEST(PackGuards, MoreThanTheSetupCanLoadWarnsAndFailsWithStrict)
{
    Project p;
    {
        std::ofstream big(p.dir / "files/big.dat", std::ios::binary);
    }
    // 38 GiB / 10 in whole numbers is 4080218931 bytes, or 3891 MiB, the figure in the message,
    // against a limit of 3840 MiB. The shift needs 64 bits, and resize_file extends the file
    // without writing its contents.
    fs::resize_file(p.dir.path / "files/big.dat", (uint64_t(38) << 30) / 10);
    std::string out;
    // PackNodes compares the input size with the limit before it queues anything, and --strict
    // makes it return there. Without --strict the run would go on to code the whole file.
    EXPECT_EQ(RunTevoBuild(p.Pack({"--strict"}), &out), 1);
    EXPECT_NE(
        out.find(
            "out.pkg: warning: the package (stored) and its files (expanded) take 3891 MiB together,"
            " more than the 3.75 GiB a 32-bit setup can hold"),
        std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(p.dir.path / "out.pkg"));
}

TEST(PackGuards, SetupMemoryWarningAboveThreeAndThreeQuarterGiB)
{
    const uint64_t GiB = uint64_t(1) << 30;
    EXPECT_EQ(kSetupAddressBudget, 4 * GiB - 256 * (uint64_t(1) << 20));
    EXPECT_EQ(SetupMemoryWarning("o", 0, 0), "");
    EXPECT_EQ(SetupMemoryWarning("o", GiB, kSetupAddressBudget - GiB), "");  // exactly at the limit
    EXPECT_NE(SetupMemoryWarning("o", GiB, kSetupAddressBudget - GiB + 1), "");
    EXPECT_NE(SetupMemoryWarning("o", 2 * GiB, 2 * GiB), "");  // neither alone is too large
}

TEST(PackGuards, NoLicenseMakesAPackageWithoutOne)
{
    Project p;
    std::vector<std::string> args = p.Pack({"--no-license"});
    // Drops --license and its path, so --no-license stands alone; being an extra argument, it lies
    // behind the erased ones.
    args.erase(args.begin() + 5, args.begin() + 7);
    ASSERT_EQ(RunTevoBuild(args), 0);
    std::string listing;
    ASSERT_EQ(RunTevoBuild({"list", p.dir / "out.pkg"}, &listing), 0);
    EXPECT_EQ(listing.find("NODE_LICENSE"), std::string::npos);
}

TEST(PackGuards, SeedIsDecimalOrHex)
{
    // "010" and "09" show that a leading zero does not mean octal, which would give 8 for the
    // first and refuse the second. "4294967295" is the largest seed and "0x100000000" is one more
    // than that.
    struct Case {
        const char* text;
        // -2 means accepted without a look at the package: that seed does not fit an int.
        int seed;  // -1: refused
    } cases[] = {{"010", 10}, {"09", 9},   {"0x10", 16}, {"0XfF", 255},       {"4294967295", -2},
                 {"0x", -1},  {"1e3", -1}, {"-1", -1},   {"0x100000000", -1}, {" 5", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Project p;
        std::string out;
        std::vector<std::string> args = p.Pack({});
        args[8] = c.text;  // the value after --seed
        const int code = RunTevoBuild(args, &out);
        if (c.seed == -1) {
            EXPECT_EQ(code, 2);
            EXPECT_NE(out.find("--seed"), std::string::npos) << out;
            continue;
        }
        ASSERT_EQ(code, 0) << out;
        if (c.seed >= 0) {
            // The seeds that get here fit in one byte, so the byte at offset 4 of the package can
            // be compared with the whole seed.
            EXPECT_EQ(ReadBytes(p.dir / "out.pkg")[4], c.seed);
        }
    }
}

TEST(PackGuards, SummaryLineUnlessQuiet)
{
    Project p;
    std::vector<std::string> args = p.Pack({});
    args.erase(args.begin() + 9);  // -q
    std::string out;
    ASSERT_EQ(RunTevoBuild(args, &out), 0);
    // The two are app.exe and docs/readme.txt; the script and the licence are not counted.
    EXPECT_NE(out.find("out.pkg: 2 files, "), std::string::npos) << out;
    EXPECT_NE(out.find(" bytes package ("), std::string::npos) << out;
    // The list from Pack has -q, and --no-uninstaller keeps the note about a missing uninstaller
    // away, so nothing at all is printed.
    ASSERT_EQ(RunTevoBuild(p.Pack({}), &out), 0);
    EXPECT_EQ(out, "");
}

// Texts and names written in UTF-8 go into the package as UTF-8 (a Unicode
// setup) or in the code page given, which the package records; list and
// extract read them in the recorded one and bring them back.
TEST(PackEncoding, Utf8NamesAndTextsRoundTrip)
{
    struct Case {
        std::vector<std::string> pack;
        const char* texts;         // what list says of them
        // In UTF-8 é is the bytes C3 A9 and in code page 1252 the single byte E9, so the two cases
        // store different bytes for one and the same input.
        std::string name, script;  // as stored
    } cases[] = {
        {{},
         "texts: UTF-8 (a Unicode setup)",
         "caf\xC3\xA9.txt",
         "appname=Caf\xC3\xA9\r\ntitle=Gr\xC3\xB6\xC3\x9F"
         "e 1.0\r\n"},
        {{"--codepage", "1252"},
         "texts: code page 1252",
         "caf\xE9.txt",
         "appname=Caf\xE9\r\ntitle=Gr\xF6\xDF"
         "e 1.0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts);
        // The byte order mark tells the encoding and is not part of the text: the scripts expected
        // below, raw or not, start with "appname".
        Project p("\xEF\xBB\xBF"
                  "appname=Caf\xC3\xA9\r\ntitle=Gr\xC3\xB6\xC3\x9F"
                  "e 1.0\r\n");
        WriteBytes(p.dir / "licence.txt", BytesOf("Licence \xC3\xA0 lire\r\n"));
        WriteBytes(p.dir / "files/caf\xC3\xA9.txt", BytesOf("coffee"));
        ASSERT_EQ(RunTevoBuild(p.Pack(c.pack)), 0);
        std::string listing;
        ASSERT_EQ(RunTevoBuild({"list", p.dir / "out.pkg"}, &listing), 0);
        EXPECT_NE(listing.find("\"caf\xC3\xA9.txt\""), std::string::npos) << listing;
        EXPECT_NE(listing.find(c.texts), std::string::npos) << listing;
        ASSERT_EQ(RunTevoBuild({"list", "--codepage", "raw", p.dir / "out.pkg"}, &listing), 0);
        EXPECT_NE(listing.find("\"" + c.name + "\""), std::string::npos)
            << "the bytes in the package";
        // No --codepage here: extract has to take it from the package.
        ASSERT_EQ(RunTevoBuild({"extract", p.dir / "out.pkg", p.dir / "x"}), 0);
        EXPECT_EQ(ReadBytes(p.dir / "x/files/caf\xC3\xA9.txt"), BytesOf("coffee"));
        EXPECT_EQ(ReadBytes(p.dir / "x/script.txt"),
                  BytesOf("appname=Caf\xC3\xA9\r\ntitle=Gr\xC3\xB6\xC3\x9F"
                          "e 1.0\r\n"));
        EXPECT_EQ(ReadBytes(p.dir / "x/license.txt"), BytesOf("Licence \xC3\xA0 lire\r\n"));
        // The bytes the installer reads, with --codepage raw.
        ASSERT_EQ(RunTevoBuild({"extract", "--codepage", "raw", p.dir / "out.pkg", p.dir / "r"}),
                  0);
        EXPECT_EQ(ReadBytes(p.dir / "r/script.txt"), BytesOf(c.script));
        // Raw extraction also names the file by the stored bytes, which for 1252 is a name that is
        // not valid UTF-8.
        EXPECT_EQ(ReadBytes(p.dir / ("r/files/" + c.name)), BytesOf("coffee"));
    }
}

// Japanese names, script and licence in code page 932: packed, listed and
// extracted back as they were written; a name the installer would split
// into folders is refused, naming the file and the character.
TEST(PackEncoding, EastAsianCodePages)
{
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
    Project p("appname=" + nihon + "\r\ntitle=" + nihon + " 1.0\r\n");
    WriteBytes(p.dir / "licence.txt", BytesOf(nihon + "\r\n"));
    WriteBytes(p.dir / ("files/" + nihon + ".txt"), BytesOf("nihon"));
    ASSERT_EQ(RunTevoBuild(p.Pack({"--codepage", "932"})), 0);
    std::string listing;
    ASSERT_EQ(RunTevoBuild({"list", "--codepage", "932", p.dir / "out.pkg"}, &listing), 0);
    EXPECT_NE(listing.find("\"" + nihon + ".txt\""), std::string::npos) << listing;
    ASSERT_EQ(RunTevoBuild({"list", "--codepage", "raw", p.dir / "out.pkg"}, &listing), 0);
    // The two characters take six bytes in UTF-8 and four in code page 932. The last, 7B, lies in
    // the ASCII range, so a second byte must not be taken for a character of its own.
    EXPECT_NE(listing.find("\"\x93\xFA\x96\x7B.txt\""), std::string::npos) << "the bytes in the package";
    ASSERT_EQ(RunTevoBuild({"extract", "--codepage", "932", p.dir / "out.pkg", p.dir / "x"}), 0);
    EXPECT_EQ(ReadBytes(p.dir / ("x/files/" + nihon + ".txt")), BytesOf("nihon"));
    EXPECT_EQ(ReadBytes(p.dir / "x/license.txt"), BytesOf(nihon + "\r\n"));
    ASSERT_EQ(RunTevoBuild({"extract", "--codepage", "raw", p.dir / "out.pkg", p.dir / "r"}), 0);
    EXPECT_EQ(ReadBytes(p.dir / "r/script.txt"),
              BytesOf("appname=\x93\xFA\x96\x7B\r\ntitle=\x93\xFA\x96\x7B 1.0\r\n"));

    // The second byte, 5C, is the code of the backslash, so code that goes byte by byte would see
    // a path separator within the name.
    const std::string so = "\xE3\x82\xBD";  // ソ: 0x83 0x5C
    WriteBytes(p.dir / ("files/" + so + ".txt"), BytesOf("so"));
    std::string out;
    // Another output name than before, because out.pkg exists from the first run and would hide
    // whether this one wrote anything.
    EXPECT_EQ(RunTevoBuild(p.Pack({"--codepage", "932"}, "@/so.pkg"), &out), 1);
    EXPECT_NE(out.find("files/" + so + ".txt: name \"" + so + "\" is 0x83 0x5C in code page 932"),
              std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(p.dir / "so.pkg"));
    fs::remove(p.dir / ("files/" + so + ".txt"));
    // The same bytes on disk, packed as they are.
    WriteBytes(p.dir / "files/\x83\x5C.txt", BytesOf("so"));
    // Raw names are not converted but still checked: the backslash byte is legal in a file name on
    // this system and would split the path when installed.
    EXPECT_EQ(RunTevoBuild(p.Pack({"--codepage", "raw"}, "@/so.pkg"), &out), 1);
    EXPECT_NE(out.find("holds a separator (byte 0x5C after 0x83"), std::string::npos) << out;
}

TEST(PackEncoding, AsciiAndEveryWayOfWritingAScriptGiveOnePackage)
{
    Project p;
    // With --classic the package does not record its code page, so raw and the default 1252 can
    // give equal files.
    ASSERT_EQ(RunTevoBuild(p.Pack({"--classic", "--codepage", "raw"}, "@/raw.pkg")), 0);
    ASSERT_EQ(RunTevoBuild(p.Pack({"--classic"}, "@/plain.pkg")), 0);
    EXPECT_EQ(ReadBytes(p.dir / "plain.pkg"), ReadBytes(p.dir / "raw.pkg"))
        << "pure ASCII is not changed";
    ASSERT_EQ(RunTevoBuild(p.Pack({})), 0);

    // Has to stay equal to the default script of Project, from which out.pkg was made.
    const std::string script = "appname=App\r\ntitle=App 1.0\r\nicon=app.exe,App\r\n";
    std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
    // An ASCII character in UTF-16 is its own byte and a zero byte: 'a' is 61 00 in little-endian
    // order and 00 61 in big-endian.
    for (char c : script)
        utf16le += std::string{c, '\0'}, utf16be += std::string{'\0', c};
    for (const std::string& written : {"\xEF\xBB\xBF" + script, utf16le, utf16be}) {
        WriteBytes(p.dir / "script.txt", BytesOf(written));
        ASSERT_EQ(RunTevoBuild(p.Pack({}, "@/again.pkg")), 0);
        EXPECT_EQ(ReadBytes(p.dir / "again.pkg"), ReadBytes(p.dir / "out.pkg"));
    }
}

TEST(ExtractGuards, RefusesAFolderThatIsNotEmptyUnlessForced)
{
    Project p;
    ASSERT_EQ(RunTevoBuild(p.Pack({})), 0);
    // Lies exactly where extract would write the packed app.exe, so overwriting it would show.
    WriteBytes(p.dir / "x/files/app.exe", BytesOf("mine"));
    std::string out;
    EXPECT_EQ(RunTevoBuild({"extract", p.dir / "out.pkg", p.dir / "x"}, &out), 1);
    EXPECT_NE(out.find("tevo-build extract: " + (p.dir / "x") + ": folder is not empty"),
              std::string::npos)
        << out;
    EXPECT_EQ(ReadBytes(p.dir / "x/files/app.exe"), BytesOf("mine"));
    // The one file is the one put there above: extract stopped before writing anything beside it.
    EXPECT_EQ(ReadTree(p.dir.path / "x").size(), 1u);
    EXPECT_EQ(RunTevoBuild({"extract", "--force", p.dir / "out.pkg", p.dir / "x"}), 0);
    EXPECT_EQ(ReadBytes(p.dir / "x/files/app.exe"), BytesOf("MZ app"));
    fs::create_directories(p.dir.path / "empty");
    EXPECT_EQ(RunTevoBuild({"extract", p.dir / "out.pkg", p.dir / "empty"}), 0);
}

}  // namespace

// setup packs and embeds in one step through the same checks.
TEST(SetupGuards, TheOneStepCommandGetsEveryCheck)
{
    Project p;
    // Written before the snapshot is taken, as the stub is one more input that has to stay intact.
    WriteBytes(p.dir / "stub.exe", pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()},
                                                          {}, pe_test::StubResources()));
    // A list of its own and not Project::Pack, because --license has to be absent unless a case
    // gives it, and setup also takes a stub.
    auto setup = [&](std::vector<std::string> extra, const std::string& output) {
        std::vector<std::string> args = {
            "setup",  "--script",         p.dir / "script.txt", "--files", p.dir / "files",
            "--stub", p.dir / "stub.exe", "--no-uninstaller",   "--seed",  "7"};
        for (const std::string& a : extra)
            args.push_back(p.At(a));
        args.push_back("-o");
        args.push_back(p.At(output));
        return args;
    };
    const auto before = p.Snapshot();
    struct Case {
        std::vector<std::string> extra;
        std::string output;
        const char* says;
    } cases[] = {
        {{}, "@/setup.exe", "no --license given"},
        {{"--license", "@/licence.txt"}, "@/stub.exe", "stub.exe: is the input"},
        {{"--license", "@/licence.txt"},
         "@/files/setup.exe",
         "lies inside the folder being packed"},
        {{"--license", "@/licence.txt", "--license", "@/licence.txt"},
         "@/setup.exe",
         "given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::string out;
        EXPECT_NE(RunTevoBuild(setup(c.extra, c.output), &out), 0);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(p.Snapshot(), before);
    }
    WriteBytes(p.dir / "script.txt", BytesOf("appname=..\\..\\Windows\r\n"));
    std::string out;
    EXPECT_EQ(RunTevoBuild(setup({"--license", "@/licence.txt"}, "@/setup.exe"), &out), 1);
    // The shared check reports under the name of the command that was run, setup and not pack.
    EXPECT_NE(out.find("tevo-build setup: " + (p.dir / "script.txt") + ":1: appname"),
              std::string::npos)
        << out;
    WriteBytes(p.dir / "script.txt", BytesOf("appname=Caf\xC3\xA9\r\n"));
    // With a usable name the same project gives a setup, and no --codepage is needed for the
    // accented letter.
    ASSERT_EQ(RunTevoBuild(setup({"--license", "@/licence.txt"}, "@/setup.exe"), &out), 0) << out;
    EXPECT_NE(out.find("setup.exe: 2 files, "), std::string::npos) << out;
    EXPECT_NE(out.find(" bytes setup ("), std::string::npos) << out;
}
