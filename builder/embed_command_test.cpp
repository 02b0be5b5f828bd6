/*
 * Runs the embed command in-process on small stubs and packages written to a temporary folder, and
 * judges it by its exit status, by the files it leaves and by the package read back out of the
 * setup. Stub images come from pe_test and packages from PackageWriter, through helpers that each
 * produce one kind: stored, solid, streamed or with an uninstaller. The tests expect 0 for
 * success, 1 for refused input and 2 for a wrong command line. Several of them feed a finished
 * setup back in as the stub, since embedding must replace the earlier package and not add to it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "builder/commands.h"
#include "builder/compress/solid_encoder.h"
#include "builder/pack/package_writer.h"
#include "builder/pe/pe_image.h"
#include "builder/pe/pe_resource_section.h"
#include "builder/pe/setup_resource.h"
#include "tests/util/pe_image_test_util.h"
#include "package/package_node.h"
#include "package/setup_features.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own and the means to write inputs there, run the command
// and look at the results.
struct EmbedCommandTest : ::testing::Test {
    fs::path dir;

    void SetUp() override
    {
        // The test's name is part of the folder's, so different tests can run at the same time
        // without sharing files.
        dir = fs::temp_directory_path() /
              ("pe_embed_command_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run of the same test may have left; otherwise checks on which
        // files exist could see old ones.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Returns the full path, ready to be an argument. An existing file of that name is replaced,
    // which the loops below use to write stub.exe anew for each case.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The stream closes as the function returns, so the file is complete before the caller
        // hands its path to the command.
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    }
    std::vector<uint8_t> Read(const std::string& path)
    {
        // A file that cannot be opened reads as empty, without an error of its own; the comparison
        // that follows then fails.
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Takes the arguments by value because argv needs writable characters. The pointers lead into
    // these strings, so "embed" must be inserted before they are taken: an insertion moves the
    // strings.
    int Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), "embed");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        return RunEmbedCommand(static_cast<int>(argv.size()), argv.data());
    }
    std::vector<std::string> Entries()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // A directory is listed in no particular order; sorting makes the result comparable with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A package that loads: a root with a script.
std::vector<uint8_t> MakePackage(const std::string& script)
{
    // The root's fourth argument is 1 here, with the script alone, and 2 in the helpers that add a
    // second node or pass true to Begin.
    PackageWriter writer;
    writer.Begin(7, CompressLevel::Store);
    writer.AddNode(0, nullptr, 0, 1, "root");
    writer.AddNode(NODE_SCRIPT, reinterpret_cast<const uint8_t*>(script.data()), script.size(), 0,
                   "script");
    std::vector<uint8_t> package;
    // The helpers that return a value use EXPECT, because gtest's ASSERT macros return without one
    // and compile only in void functions.
    EXPECT_TRUE(writer.Finish(package)) << writer.error;
    return package;
}

// The plain first-format package that needs nothing special of a stub. Tests that want a damaged
// one cut a copy.
const std::vector<uint8_t> kPackage = MakePackage("appname=Embed\r\n");

// The round trip: a package goes in and must come out unchanged, first with a fresh stub and then
// with the finished setup as the stub.
TEST_F(EmbedCommandTest, MakesSetupThatCarriesThePackage)
{
    const std::string stub =
        Write("stub.exe", pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()}, {},
                                                 pe_test::StubResources()));
    const std::string package = Write("app.pkg", kPackage);
    const std::string setup = (dir / "setup.exe").string();
    // An ASSERT, since everything after it reads the setup this run should have made.
    ASSERT_EQ(Run({"--stub", stub, package, "-o", setup}), 0);
    std::vector<uint8_t> read, inMemory;
    std::string error;
    ASSERT_TRUE(ReadPackageFromPE(Read(setup), read, error)) << error;
    EXPECT_EQ(read, kPackage);
    // Written piece by piece, straight from the package: the same bytes as
    // the setup put together in memory.
    ASSERT_TRUE(EmbedPackage(Read(stub), kPackage, inMemory, error)) << error;
    EXPECT_EQ(Read(setup), inMemory);
    // The long option and any order work too, and a setup can be the stub of
    // another: its package is replaced.
    const std::vector<uint8_t> other = MakePackage("appname=Other\r\n");
    const std::string otherPackage = Write("other.pkg", other);
    const std::string again = (dir / "again.exe").string();
    ASSERT_EQ(Run({otherPackage, "--output", again, "--stub", setup}), 0);
    ASSERT_TRUE(ReadPackageFromPE(Read(again), read, error)) << error;
    EXPECT_EQ(read, other);
    // Lists the whole folder, so a leftover of the atomic write would show up under any name.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"again.exe", "app.pkg", "other.pkg", "setup.exe",
                                                   "stub.exe"}))
        << "no temporary left";
}

// A package whose script node is a second-format block.
std::vector<uint8_t> MakeSolidPackage(const std::string& script)
{
    PackageWriter writer;
    writer.Begin(7, CompressLevel::Best);
    // Set by hand after Begin and before the nodes, because the block added below is already
    // encoded and has to match the format the package declares.
    writer.format = 2;
    writer.AddNode(0, nullptr, 0, 1, "root");
    std::vector<uint8_t> data(script.begin(), script.end());
    // Encoded in a statement of its own, before `data` is moved into the node: within one call the
    // order of the arguments is not fixed, and the encoder could be given an emptied vector. The
    // input is a single short script, so the first block is the one taken.
    std::vector<uint8_t> block = EncodeSolidBlocks({&data}, SolidEffortFast(), 1)[0];
    writer.AddCodedNode(NODE_SCRIPT, std::move(data), std::move(block), 0, "script");
    std::vector<uint8_t> package;
    EXPECT_TRUE(writer.Finish(package)) << writer.error;
    return package;
}

// A package in the streamed form: its checksum covers the stored bytes.
std::vector<uint8_t> MakeStreamedPackage(const std::string& script)
{
    PackageWriter writer;
    // Set before Begin, unlike `format`, which follows it.
    writer.streamed = true;
    writer.Begin(7, CompressLevel::Fast, true);
    writer.format = 2;
    writer.AddNode(0, nullptr, 0, 2, "root");
    writer.AddNode(NODE_SCRIPT, reinterpret_cast<const uint8_t*>(script.data()), script.size(), 0,
                   "script");
    std::vector<uint8_t> package;
    EXPECT_TRUE(writer.Finish(package)) << writer.error;
    return package;
}

// A stub says which block formats it reads (RCDATA 106), and "S" when it
// reads the streamed form; one that says nothing reads only the first.
// embed never puts a package into a stub that cannot read it.
TEST_F(EmbedCommandTest, RefusesABlockFormatTheStubDoesNotRead)
{
    // Both packages are written once and tried on every stub; only stub.exe changes from case to
    // case.
    const std::string solid =
        Write("solid.pkg", MakeSolidPackage("appname=Solid\r\n" + std::string(100, 'x')));
    const std::string streamed =
        Write("streamed.pkg", MakeStreamedPackage("appname=Streamed\r\n" + std::string(100, 'x')));
    // `status` is the exit status expected for the solid package and `streamedStatus` the one for
    // the streamed package.
    struct Case {
        const char* what;
        const char* formats;  // null: no resource
        int status;
        int streamedStatus;
    };
    // Each row adds one ability to the one before. "12" takes the solid package (0) but still
    // refuses the streamed one (1), as the S is absent; "12S" takes both.
    const Case cases[] = {
        {"a stub that says nothing", nullptr, 1, 1},
        {"a stub that reads format 1", "1", 1, 1},
        {"a stub that reads both", "12", 0, 1},
        {"a stub that reads both and the streamed form", "12S", 0, 0},
    };
    for (const Case& c : cases) {
        const std::string stub =
            Write("stub.exe", pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()}, {},
                                                     pe_test::StubResources(c.formats)));
        const std::string setup = (dir / "setup.exe").string();
        // Removes the setup of the previous case, so that the check for its existence speaks of
        // this run alone.
        fs::remove(setup);
        EXPECT_EQ(Run({"--stub", stub, solid, "-o", setup}), c.status) << c.what;
        EXPECT_EQ(fs::exists(setup), c.status == 0) << c.what;
        fs::remove(setup);
        EXPECT_EQ(Run({"--stub", stub, streamed, "-o", setup}), c.streamedStatus) << c.what;
        // A first-format package goes into each of them.
        EXPECT_EQ(Run({"--stub", stub, Write("first.pkg", kPackage), "-o", setup}), 0) << c.what;
    }
}

// A package that records its texts' code page goes only into a stub that
// says "W": an older one would take the mark for a damaged package.
TEST_F(EmbedCommandTest, APackageWithACodePageNeedsAStubThatReadsIt)
{
    // The mark is needed for UTF-8 (65001) as much as for a regional code page such as 932.
    for (uint32_t codePage : {65001u, 932u}) {
        PackageWriter writer;
        // Set before Begin, so the writer knows of the code page before it takes any node.
        writer.textCodePage = codePage;
        writer.Begin(7, CompressLevel::Store, true);
        writer.AddNode(0, nullptr, 0, 2, "root");
        const std::string script = "appname=Mine\r\n";
        writer.AddNode(NODE_SCRIPT, reinterpret_cast<const uint8_t*>(script.data()), script.size(),
                       0, "script");
        std::vector<uint8_t> package;
        ASSERT_TRUE(writer.Finish(package)) << writer.error;
        const std::string marked = Write("marked.pkg", package);
        // The two lists differ only in the final W, so nothing else can account for the different
        // outcomes.
        for (const char* formats : {"12SU", "12SUW"}) {
            const std::string stub =
                Write("stub.exe", pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()},
                                                         {}, pe_test::StubResources(formats)));
            const std::string setup = (dir / "setup.exe").string();
            fs::remove(setup);
            // formats[4] is the fifth character: the terminating zero of "12SU", which expects a
            // refusal (1), and the W of "12SUW", which expects success (0).
            EXPECT_EQ(Run({"--stub", stub, marked, "-o", setup}), formats[4] ? 0 : 1)
                << codePage << " " << formats;
            EXPECT_EQ(fs::exists(setup), formats[4] != 0);
        }
    }
}

// The bytes of a program's manifest (type 24, id 1).
std::string ManifestOf(const std::vector<uint8_t>& program)
{
    // Failures come back as text and not as a gtest failure: the caller compares the result with a
    // whole manifest, so the reason appears in the mismatch it prints.
    pe::Image image;
    pe::ResourceNode root;
    std::string error;
    if (!pe::ParseImage(program, image, error) || !pe::ReadResourceTree(program, image, root, error))
        return "no resources: " + error;
    // The tree has three levels, type, name and language, and the data hangs on the last. A
    // missing type leaves `name` null, so one test below covers both absences.
    const pe::ResourceNode* type = root.FindChild(pe::ResourceKey::Id(24));
    const pe::ResourceNode* name = type ? type->FindChild(pe::ResourceKey::Id(1)) : nullptr;
    if (!name || name->children.empty())
        return "no manifest";
    // Takes the first language, whichever it is; the stubs here carry their manifest in one
    // language only.
    const std::vector<uint8_t>& data = name->children[0].data;
    return std::string(data.begin(), data.end());
}

// A package for the current user only (scope=user) goes only into a stub
// that says "U", and its setup's manifest asks for the invoker's rights:
// the same manifest, the level changed and blanks in place of the rest.
TEST_F(EmbedCommandTest, APackageForTheCurrentUserAsksForNoElevation)
{
    PackageWriter writer;
    writer.Begin(7, CompressLevel::Store);
    writer.AddNode(0, nullptr, 0, 2, "root");
    // Four bytes with the flag in the first. The cast keeps only the low eight bits, so a flag
    // above 0x80 would be lost here and would have to go into a later byte.
    const uint8_t features[] = {uint8_t(FEATURE_USER_SCOPE), 0, 0, 0};
    writer.AddNode(NODE_FEATURES, features, sizeof features, 0, "features");
    // The script says scope=user as well, so that it agrees with the features node.
    const std::string script = "appname=Mine\r\nscope=user\r\n";
    writer.AddNode(NODE_SCRIPT, reinterpret_cast<const uint8_t*>(script.data()), script.size(), 0,
                   "script");
    std::vector<uint8_t> package;
    ASSERT_TRUE(writer.Finish(package)) << writer.error;
    const std::string user = Write("user.pkg", package);
    const std::string& admin = pe_test::kAdminManifest;
    const std::string& invoker = pe_test::kInvokerManifest;
    // `manifest` is what the stub carries before embedding; `status` is the exit status expected
    // for the user package.
    struct Case {
        const char* what;
        const char* formats;
        std::string manifest;
        int status;
    } cases[] = {
        {"a stub that installs for the current user", "12SU", admin, 0},
        {"a stub that does not", "12S", admin, 1},
        {"a stub whose manifest asks for no administrator", "12SU", "<x/>", 1},
    };
    for (const Case& c : cases) {
        pe::ResourceNode resources = pe_test::StubResources(c.formats);
        // Replaces the manifest under the same type, name and language, so the stub ends up with
        // just the one this case asks for.
        pe::SetResource(resources, pe::ResourceKey::Id(24), pe::ResourceKey::Id(1), 1033,
                        std::vector<uint8_t>(c.manifest.begin(), c.manifest.end()));
        const std::string stub =
            Write("stub.exe",
                  pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()}, {}, resources));
        const std::string setup = (dir / "setup.exe").string();
        fs::remove(setup);
        ASSERT_EQ(Run({"--stub", stub, user, "-o", setup}), c.status) << c.what;
        // A refused case leaves no setup to look into.
        if (c.status != 0)
            continue;
        EXPECT_EQ(invoker, ManifestOf(Read(setup)));
        // Made into a setup again: for the current user as it was, and a
        // package for all users asks for an administrator's rights again.
        const std::string again = (dir / "again.exe").string();
        // The stub is now a setup whose manifest already asks for the invoker's rights. It must be
        // accepted and come out the same, although there is no administrator level left to change.
        ASSERT_EQ(Run({"--stub", setup, user, "-o", again}), 0);
        EXPECT_EQ(invoker, ManifestOf(Read(again)));
        // kPackage has no user scope, so the command passes asInvoker as false, and embedding must
        // turn the stub's changed manifest back. Without that, a setup for all users would run
        // without the rights it needs.
        ASSERT_EQ(Run({"--stub", setup, Write("first.pkg", kPackage), "-o", again}), 0);
        EXPECT_EQ(admin, ManifestOf(Read(again)));
    }
}

// A package in the streamed form goes after the image, where the loader
// does not map it: the setup's image is the same size whatever the
// package's, and the package comes back out byte for byte. Made into a
// setup again, it carries one package, not two.
TEST_F(EmbedCommandTest, PutsAStreamedPackageAfterTheImage)
{
    const std::string stub =
        Write("stub.exe", pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()}, {},
                                                 pe_test::StubResources("12S")));
    // The size matters: the large package has to be far bigger than the small one for the
    // comparison of image sizes to mean anything.
    std::string noise(300000, ' ');
    // Multiplying the index scatters the letters, so the text compresses poorly, yet it is the
    // same on every run. For i = 1 the product shifted right by 13 is 324027, whose remainder by
    // 26 is 15, which gives 'p'.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char('a' + (i * 2654435761u >> 13) % 26);
    const std::vector<uint8_t> small = MakeStreamedPackage("appname=Small\r\n");
    const std::vector<uint8_t> large = MakeStreamedPackage("appname=Large\r\n" + noise);
    // Embeds `package` into the stub at path `into` and returns the path of the setup. The package
    // is saved as NAME.pkg beside it, so the calls do not overwrite each other's files.
    auto embed = [&](const std::string& into, const std::vector<uint8_t>& package,
                     const std::string& name) {
        const std::string setup = (dir / name).string();
        EXPECT_EQ(Run({"--stub", into, Write(name + ".pkg", package), "-o", setup}), 0) << name;
        return setup;
    };
    // The size from the program's headers, which is what the loader reserves in memory, as opposed
    // to the length of the file.
    auto imageSize = [&](const std::vector<uint8_t>& file) {
        pe::Image image;
        std::string error;
        EXPECT_TRUE(pe::ParseImage(file, image, error)) << error;
        return image.sizeOfImage;
    };
    const std::vector<uint8_t> smallSetup = Read(embed(stub, small, "small.exe"));
    const std::vector<uint8_t> largeSetup = Read(embed(stub, large, "large.exe"));
    EXPECT_EQ(imageSize(smallSetup), imageSize(largeSetup));
    // The files differ by exactly the difference of the packages, so neither the image nor any
    // filling depends on the package's length. The larger one comes first because the sizes are
    // unsigned.
    EXPECT_EQ(largeSetup.size() - smallSetup.size(), large.size() - small.size());
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(ReadPackageFromPE(largeSetup, out, error)) << error;
    EXPECT_TRUE(out == large);

    const std::vector<uint8_t> again =
        Read(embed((dir / "large.exe").string(), small, "again.exe"));
    // The stub here was the large setup. Had its package stayed in the file, the result would be
    // longer than the setup made from the plain stub.
    EXPECT_EQ(again.size(), smallSetup.size());
    ASSERT_TRUE(ReadPackageFromPE(again, out, error)) << error;
    EXPECT_TRUE(out == small);

    // A locator that points past the file's end is named, not followed.
    std::vector<uint8_t> cut(largeSetup.begin(), largeSetup.end() - 1);
    // One byte less is enough: the package reaches to the end of the file, so the recorded length
    // now runs one byte past it.
    EXPECT_FALSE(ReadPackageFromPE(cut, out, error));
    // The message has to name the locator, so that the failure is known to come from the range
    // check and not from some later step.
    EXPECT_NE(error.find("locator"), std::string::npos) << error;
}

// A package carrying `uninstaller` as its uninstaller node.
std::vector<uint8_t> MakePackageWithUninstaller(const std::vector<uint8_t>& uninstaller)
{
    // The uninstaller is stored as given, whether it is a program or not, which lets the caller
    // try both.
    const std::string script = "appname=Arch\r\n";
    PackageWriter writer;
    writer.Begin(7, CompressLevel::Store);
    writer.AddNode(0, nullptr, 0, 2, "root");
    writer.AddNode(NODE_SCRIPT, reinterpret_cast<const uint8_t*>(script.data()), script.size(), 0,
                   "script");
    writer.AddNode(NODE_UNINSTALLER, uninstaller.data(), uninstaller.size(), 0, "uninstaller");
    std::vector<uint8_t> package;
    EXPECT_TRUE(writer.Finish(package)) << writer.error;
    return package;
}

// The setup copies its uninstaller for the products of its own
// architecture: a package whose uninstaller is a program of the other one
// never goes into the stub (a 64-bit uninstaller in a 32-bit setup cannot
// run where that setup may).
TEST_F(EmbedCommandTest, RefusesAnUninstallerOfTheOtherArchitecture)
{
    // `uninstaller64` has no effect when `program` is false.
    struct Case {
        bool stub64, uninstaller64;
        bool program;  // false: an uninstaller that is no Windows program
        int status;
    } cases[] = {
        {false, false, true, 0}, {true, true, true, 0},   {false, true, true, 1},
        {true, false, true, 1},  {true, false, false, 0},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.stub64 ? "x64" : "x86") + " stub, " +
                                 (c.program ? (c.uninstaller64 ? "x64" : "x86") : "no program");
        const std::string stub = Write("stub.exe", pe_test::TestStubImage(c.stub64));
        // 64 bytes of 'u' lack the headers of a program, so the architecture check has nothing to
        // object to.
        const std::string package = Write(
            "p.pkg", MakePackageWithUninstaller(c.program ? pe_test::TestProgram(c.uninstaller64)
                                                          : std::vector<uint8_t>(64, 'u')));
        const std::string setup = (dir / "setup.exe").string();
        fs::remove(setup);
        // Every capture must be ended by GetCapturedStderr before the next one starts. That is why
        // the check in between is an EXPECT: it cannot leave the test with the capture open.
        testing::internal::CaptureStderr();
        // No --arch is given, so the stub's own architecture counts and the x64 stubs are not
        // refused for differing from the x86 default.
        EXPECT_EQ(Run({"--stub", stub, package, "-o", setup}), c.status) << what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fs::exists(setup), c.status == 0) << what;
        if (c.status) {
            // Status 1 alone could come from any of the checks; the message shows that the
            // uninstaller's architecture was the reason.
            EXPECT_NE(std::string::npos, err.find("its uninstaller is an")) << what << ": " << err;
        }
    }
}

// None of the files named here exist. Status 2, and not 1, therefore also shows that the command
// line is judged before any file is looked for.
TEST_F(EmbedCommandTest, HelpAndUsageErrors)
{
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_EQ(Run({"-h"}), 0);
    const std::vector<std::vector<std::string>> usageErrors = {
        {},
        {"--arch", "x32", "a.pkg", "-o", "s.exe"},  // no such architecture
        {"--stub", "t.exe", "-o", "s.exe"},         // no package
        {"--stub", "t.exe", "a.pkg"},               // no output
        {"--stub", "t.exe", "a.pkg", "-o"},         // output without a value
        {"--stub", "t.exe", "a.pkg", "b.pkg", "-o", "s.exe"},
        {"--stub", "t.exe", "a.pkg", "-o", "s.exe", "--fast"},
    };
    // The arguments are printed on failure, as the cases have no names.
    for (const auto& args : usageErrors)
        EXPECT_EQ(Run(args), 2) << ::testing::PrintToString(args);
}

// Every refusal must come before the output is touched. An earlier setup stands in the way each
// time and has to survive byte for byte.
TEST_F(EmbedCommandTest, BadInputLeavesExistingOutputAlone)
{
    const std::string goodStub =
        Write("stub.exe", pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()}, {},
                                                 pe_test::StubResources()));
    const std::string package = Write("app.pkg", kPackage);
    // Three known bytes stand for the earlier setup; being no program, they cannot be mistaken for
    // something the command wrote.
    const std::string setup = Write("setup.exe", {'o', 'l', 'd'});
    struct Case {
        const char* what;
        std::string stub, package;
    };
    // All the input files are written while this table is built, before the first run, so each has
    // a name of its own.
    const Case cases[] = {
        {"stub missing", (dir / "missing.exe").string(), package},
        {"stub not a program", Write("text.exe", std::vector<uint8_t>(300, 'x')), package},
        {"stub is a directory", dir.string(), package},
        {"package missing", goodStub, (dir / "missing.pkg").string()},
        {"package empty", goodStub, Write("empty.pkg", {})},
        {"package is a program (swapped)", goodStub, goodStub},
        {"stub is some other program",
         Write("editor.exe", pe_test::MakeTestImage({pe_test::Code()}, {})), package},
        {"stub has only some of the installer's resources",
         Write("probe.exe", pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()}, {},
                                                   [] {
                                                       // A single dialog (type 5) without the icon and the
                                                       // other dialogs: having one of the installer's
                                                       // resources does not make a program a stub.
                                                       pe::ResourceNode root;
                                                       pe::SetResource(root, pe::ResourceKey::Id(5),
                                                                       pe::ResourceKey::Id(103),
                                                                       1033, {'d'});
                                                       return root;
                                                   }())),
         package},
        {"package cut short", goodStub,
         Write("cut.pkg", std::vector<uint8_t>(kPackage.begin(), kPackage.end() - 3))},
        {"package is not one", goodStub, Write("garbage.pkg", std::vector<uint8_t>(64, 0x5a))},
    };
    for (const Case& c : cases) {
        // Each is a failure of the input and not of the command line, hence 1 and not 2.
        EXPECT_EQ(Run({"--stub", c.stub, c.package, "-o", setup}), 1) << c.what;
        EXPECT_EQ(Read(setup), (std::vector<uint8_t>{'o', 'l', 'd'})) << c.what;
    }
    // Missing folders are not created on the way to the output; the command fails instead.
    EXPECT_EQ(Run({"--stub", goodStub, package, "-o", (dir / "no" / "such" / "dir.exe").string()}),
              1);
    // The output may not be an input: the stub or the package would be lost.
    const std::vector<uint8_t> stubBytes = Read(goodStub);
    // The output named as the stub, then as the package: both are refused before anything is
    // written, which the comparisons at the end confirm.
    EXPECT_EQ(Run({"--stub", goodStub, package, "-o", goodStub}), 1);
    EXPECT_EQ(Run({"--stub", goodStub, package, "-o", package}), 1);
    // A hard link is the same file under a second name, so comparing the paths as text would miss
    // it; the files themselves have to be compared.
    fs::create_hard_link(goodStub, dir / "link.exe");
    EXPECT_EQ(Run({"--stub", goodStub, package, "-o", (dir / "link.exe").string()}), 1);
    // Both inputs still hold their first contents after the three attempts to write over them.
    EXPECT_EQ(Read(goodStub), stubBytes);
    EXPECT_EQ(Read(package), kPackage);
}

// The same command runs twice, without and with --unchecked, so the option alone makes the
// difference.
TEST_F(EmbedCommandTest, UncheckedEmbedsADamagedPackageForTests)
{
    const std::string stub =
        Write("stub.exe", pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()}, {},
                                                 pe_test::StubResources()));
    // Three bytes short, the package no longer loads, but it is neither empty nor a program, the
    // two things --unchecked still refuses.
    const std::vector<uint8_t> cut(kPackage.begin(), kPackage.end() - 3);
    const std::string package = Write("cut.pkg", cut);
    const std::string setup = (dir / "setup.exe").string();
    ASSERT_EQ(Run({"--stub", stub, package, "-o", setup}), 1);
    // The refused run must leave no file, or the next check could pass on what it had written.
    EXPECT_FALSE(fs::exists(setup));
    ASSERT_EQ(Run({"--stub", stub, package, "-o", setup, "--unchecked"}), 0);
    std::vector<uint8_t> read;
    std::string error;
    // Reading the package back only takes the bytes out of the setup and does not judge them, so
    // it succeeds for a damaged one too.
    ASSERT_TRUE(ReadPackageFromPE(Read(setup), read, error)) << error;
    // The damage is carried over exactly: nothing is repaired, padded or cut further.
    EXPECT_EQ(read, cut);
}

}  // namespace
