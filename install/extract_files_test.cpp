#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "install/extract_files.h"
#include "package/package_reader.h"
#include "package/tree_load.h"
#include "tests/util/package_bytes_test_util.h"
#include "tests/util/solid_reference_test_util.h"
#include "tests/util/install_tree_test_util.h"
#include "tests/util/install_path_cases_test_util.h"

using installtest::AddChild;
using installtest::AddFile;
using installtest::CapturedLog;
using installtest::NewNode;

namespace {

// A file system in memory: what was made and written, in order, and which
// paths fail to open or come out short.
struct FakeDisk {
    std::vector<std::string> calls;
    const CapturedLog* watchedLog = nullptr;  // when set: its bytes on disk at each write
    std::vector<std::string> logOnDisk;
    std::map<std::string, std::string> files;
    std::string failOpen;
    std::string failShort;
};
FakeDisk* g_disk = nullptr;

void WatchLog()
{
    if (g_disk->watchedLog)
        g_disk->logOnDisk.push_back(g_disk->watchedLog->OnDisk(g_disk->watchedLog->start));
}

void FakeMakeDirectory(const char* path)
{
    g_disk->calls.push_back(std::string("mkdir ") + path);
    WatchLog();
}

bool Append(void* context, const uint8_t* bytes, uint32_t n)
{
    ((std::string*)context)->append((const char*)bytes, n);
    return true;
}

ExtractResult FakeWriteFile(const char* path, const FileContents& contents)
{
    g_disk->calls.push_back(std::string("write ") + path);
    WatchLog();
    if (path == g_disk->failOpen)
        return EXTRACT_OPEN_FAILED;
    std::string& file = g_disk->files[path];
    file.clear();
    bool damaged = false;
    if (!contents.Produce(Append, &file, &damaged))
        return damaged ? EXTRACT_DAMAGED : EXTRACT_WRITE_SHORT;
    return path == g_disk->failShort ? EXTRACT_WRITE_SHORT : EXTRACT_OK;
}

const FileSystemOps kFakeOps = {FakeMakeDirectory, FakeWriteFile};

struct ExtractFixture : ::testing::Test {
    FakeDisk disk;
    PackageNode root;
    CapturedLog log;
    char failed[OUTPUT_PATH_SIZE] = "";

    void SetUp() override
    {
        g_disk = &disk;
        root.Reset();
    }
    void TearDown() override
    {
        root.Reset();
        g_disk = nullptr;
    }
    ExtractResult Run() { return ExtractFiles(root, nullptr, "I", kFakeOps, failed, sizeof failed); }
};

}  // namespace

TEST_F(ExtractFixture, WritesAndLogsEveryFileInPackageOrder)
{
    AddChild(root, NewNode(NODE_SCRIPT, "title=x"));
    AddFile(root, "readme.txt", "hello");
    AddFile(root, "data\\a.dat", "A");
    AddChild(root, NewNode(NODE_UNINSTALLER, "MZ"));
    AddFile(root, "data\\b.dat", "");
    AddFile(root, "\\x.txt", "x");

    EXPECT_EQ(EXTRACT_OK, Run());
    EXPECT_EQ(
        std::vector<std::string>({"write I\\readme.txt", "mkdir I\\data", "write I\\data\\a.dat",
                                  "mkdir I\\data", "write I\\data\\b.dat", "write I\\x.txt"}),
        disk.calls);
    EXPECT_EQ("hello", disk.files["I\\readme.txt"]);
    EXPECT_EQ("", disk.files["I\\data\\b.dat"]);  // size 0 still makes a file
    EXPECT_EQ("file=I\\readme.txt\r\n"
              "file=I\\data\\a.dat\r\n"
              "dir=I\\data\r\n"
              "file=I\\data\\b.dat\r\n"
              "dir=I\\data\r\n"
              "file=I\\x.txt\r\n",
              log.Text());
}

TEST_F(ExtractFixture, NestedFoldersAreMadeTopDownAndLoggedDeepestFirst)
{
    AddFile(root, "a\\b\\c\\f.txt", "f");
    EXPECT_EQ(EXTRACT_OK, Run());
    EXPECT_EQ(std::vector<std::string>(
                  {"mkdir I\\a", "mkdir I\\a\\b", "mkdir I\\a\\b\\c", "write I\\a\\b\\c\\f.txt"}),
              disk.calls);
    EXPECT_EQ("file=I\\a\\b\\c\\f.txt\r\n"
              "dir=I\\a\\b\\c\r\n"
              "dir=I\\a\\b\r\n"
              "dir=I\\a\r\n",
              log.Text());
}

TEST_F(ExtractFixture, SkipsNodesWithoutPathAndUnsafePaths)
{
    AddChild(root, NewNode(NODE_FILE, "no path node"));
    PackageNode* noData = AddChild(root, NewNode(NODE_FILE, "path without data"));
    PackageNode* pathNode = AddChild(*noData, NewNode(NODE_FILE, ""));
    free(pathNode->data);
    pathNode->data = nullptr;
    AddFile(root, "..\\outside.txt", "evil");
    AddFile(root, "same.txt", "first");
    AddFile(root, "same.txt", "second");

    EXPECT_EQ(EXTRACT_OK, Run());
    EXPECT_EQ(std::vector<std::string>({"write I\\same.txt", "write I\\same.txt"}), disk.calls);
    EXPECT_EQ("second", disk.files["I\\same.txt"]);  // the later node wins, both are logged
    EXPECT_EQ("file=I\\same.txt\r\nfile=I\\same.txt\r\n", log.Text());
}

TEST_F(ExtractFixture, PathWithoutTerminatorEndsAtTheDataEnd)
{
    PackageNode* file = AddChild(root, NewNode(NODE_FILE, "content"));
    AddChild(*file, NewNode(NODE_FILE, "plain.txt", false));
    EXPECT_EQ(EXTRACT_OK, Run());
    EXPECT_EQ("content", disk.files["I\\plain.txt"]);
}

TEST_F(ExtractFixture, StopsAtTheFirstFailureWithItsPath)
{
    struct Case {
        const char* failOpen;
        const char* failShort;
        ExtractResult result;
        const char* failedPath;
        const char* log;
    } cases[] = {
        // Named before it is opened: a record of a file that never came to
        // be is harmless, a file that no record names is lost.
        {"I\\d\\two.txt", "", EXTRACT_OPEN_FAILED, "I\\d\\two.txt",
         "file=I\\one.txt\r\nfile=I\\d\\two.txt\r\ndir=I\\d\r\n"},
        // The partial file stays on disk, named by its records.
        {"", "I\\d\\two.txt", EXTRACT_WRITE_SHORT, "I\\d\\two.txt",
         "file=I\\one.txt\r\nfile=I\\d\\two.txt\r\ndir=I\\d\r\n"},
        {"I\\one.txt", "", EXTRACT_OPEN_FAILED, "I\\one.txt", "file=I\\one.txt\r\n"},
    };
    for (const Case& c : cases) {
        root.Reset();
        CapturedLog caseLog;
        disk = FakeDisk();
        disk.failOpen = c.failOpen;
        disk.failShort = c.failShort;
        AddFile(root, "one.txt", "1");
        AddFile(root, "d\\two.txt", "2");
        AddFile(root, "three.txt", "3");
        EXPECT_EQ(c.result, Run()) << c.failedPath;
        EXPECT_STREQ(c.failedPath, failed);
        EXPECT_EQ(0u, disk.files.count("I\\three.txt"));
        EXPECT_EQ(c.log, caseLog.Text());
    }
}

TEST_F(ExtractFixture, OutputPathTooLongFailsLikeAnOpenFailure)
{
    std::string longName(OUTPUT_PATH_SIZE, 'n');
    AddFile(root, "ok.txt", "1");
    AddFile(root, longName, "2");
    EXPECT_EQ(EXTRACT_OPEN_FAILED, Run());
    EXPECT_EQ(std::vector<std::string>({"write I\\ok.txt"}), disk.calls);  // never opened cut short
    EXPECT_EQ(0, strncmp("I\\nnnn", failed, 6));
    EXPECT_EQ(OUTPUT_PATH_SIZE - 1, strlen(failed));
}

TEST_F(ExtractFixture, RecordsReachTheDiskBeforeEachFolderAndFileIsMade)
{
    // A file that fills the disk, or a setup killed as it creates a file or
    // a folder, must not leave either on disk with its records still in the
    // log's buffer.
    disk.watchedLog = &log;
    AddFile(root, "one.txt", "1");
    AddFile(root, "d\\two.txt", "2");
    disk.failShort = "I\\d\\two.txt";
    EXPECT_EQ(EXTRACT_WRITE_SHORT, Run());
    // At each call: writing one.txt, making d, writing d\two.txt.
    const std::string both = "file=I\\one.txt\r\nfile=I\\d\\two.txt\r\ndir=I\\d\r\n";
    EXPECT_EQ(std::vector<std::string>({"file=I\\one.txt\r\n", both, both}), disk.logOnDisk);
}

TEST(FormatWriteFailure, ShowsTheWholePathInEitherText)
{
    char message[MESSAGE_SIZE];
    FormatWriteFailure(message, sizeof message, EXTRACT_OPEN_FAILED, "C:\\x\\a.dat");
    EXPECT_STREQ("Can't write the file C:\\x\\a.dat. Please choose a different directory.",
                 message);
    FormatWriteFailure(message, sizeof message, EXTRACT_WRITE_SHORT, "C:\\x\\a.dat");
    EXPECT_STREQ("Can't write the file C:\\x\\a.dat. You may be out of disk space. Please choose a "
                 "different disk or free up some space.",
                 message);
    std::string longest(OUTPUT_PATH_SIZE - 1, 'p');
    FormatWriteFailure(message, sizeof message, EXTRACT_WRITE_SHORT, longest.c_str());
    EXPECT_NE(nullptr, strstr(message, (longest + ". You may").c_str()));
}

TEST(WriteWholeFile, WritesAndReportsOpenFailure)
{
    std::string path = ::testing::TempDir() + "tevo_write_whole_file.bin";
    const uint8_t bytes[] = {0, 1, 2, 0x0A, 0x0D};
    EXPECT_EQ(EXTRACT_OK, WriteWholeFile(path.c_str(), bytes, sizeof bytes));
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    uint8_t back[8];
    EXPECT_EQ(sizeof bytes, fread(back, 1, sizeof back, f));  // no line-end translation
    fclose(f);
    EXPECT_EQ(0, memcmp(bytes, back, sizeof bytes));
    EXPECT_EQ(EXTRACT_OK, WriteWholeFile(path.c_str(), nullptr, 0));
    remove(path.c_str());
    EXPECT_EQ(EXTRACT_OPEN_FAILED, WriteWholeFile((path + "/no/such/dir").c_str(), bytes, 1));
}

// Files larger than the write buffer arrive whole, piece borders included.
TEST(WriteWholeFile, WritesFilesLargerThanItsBuffer)
{
    std::string path = ::testing::TempDir() + "tevo_write_large_file.bin";
    std::vector<uint8_t> bytes(3 * 256 * 1024 + 17);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 131 + (i >> 9));
    ASSERT_EQ(EXTRACT_OK, WriteWholeFile(path.c_str(), bytes.data(), uint32_t(bytes.size())));
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::vector<uint8_t> back(bytes.size() + 1);
    EXPECT_EQ(bytes.size(), fread(back.data(), 1, back.size(), f));
    fclose(f);
    back.resize(bytes.size());
    EXPECT_EQ(bytes, back);
    remove(path.c_str());
}

// A full disk is a short write, whether it shows while writing a large file
// or only when the last buffered bytes of a small one go out at the close.
TEST(WriteWholeFile, AFullDiskIsAShortWrite)
{
    FILE* probe = fopen("/dev/full", "wb");
    if (!probe)
        GTEST_SKIP() << "no /dev/full here";
    fclose(probe);
    std::vector<uint8_t> bytes(600 * 1024, 0x5A);
    for (uint32_t size : {1u, 100u, uint32_t(bytes.size())})
        EXPECT_EQ(EXTRACT_WRITE_SHORT, WriteWholeFile("/dev/full", bytes.data(), size)) << size;
}

// The same table as `tevo-build extract` runs: each file lands where extract puts it.
TEST_F(ExtractFixture, WritesEachPathWhereExtractDoes)
{
    for (const pathcases::InstallPathCase& c : pathcases::kInstallPathCases) {
        root.Reset();
        disk.calls.clear();
        PackageNode* file = AddChild(root, NewNode(NODE_FILE, "content"));
        AddChild(*file, NewNode(NODE_FILE, c.path, c.terminated));
        EXPECT_EQ(EXTRACT_OK, Run()) << c.path;
        std::vector<std::string> written;
        for (const std::string& call : disk.calls)
            if (call.rfind("write I\\", 0) == 0)
                written.push_back(pathcases::Resolved(call.substr(8)));
        if (c.installedAs)
            EXPECT_EQ(std::vector<std::string>{c.installedAs}, written) << c.path;
        else
            EXPECT_TRUE(written.empty()) << c.path;
    }
}

// A package in the streamed form: its stored files expand as they are
// written, through one window, in package order, a skipped file's block
// only as history; a later file copies from an earlier one. Run again, as
// after a failed write, it starts again from the first file. A block that
// does not expand stops the install as damaged, the file already logged.
TEST_F(ExtractFixture, StreamedFilesExpandAsTheyAreWritten)
{
    using testpkg::Bytes;
    using testpkg::BytesOf;
    auto file = [](const std::string& path, const Bytes& block) {
        testpkg::Node node = testpkg::Leaf(NODE_FILE, block, NODE_FLAG_COMPRESSED);
        node.children.push_back(
            testpkg::Leaf(NODE_FILE, BytesOf(std::string(path.c_str(), path.size() + 1))));
        return node;
    };
    const Bytes first = BytesOf(std::string(60, 'a') + " the first file");
    auto copying = [&](const Bytes& before, uint32_t distance) {
        solid_reference::Writer w(before);
        w.StartChunk();
        w.Match(20, distance);
        w.EndChunk();
        return testpkg::ToWindowed(w.Finish(), SOLID_MIN_WINDOW_BITS);
    };
    const Bytes skipped = BytesOf("a block that only makes history, 42 bytes");
    Bytes both = first;
    both.insert(both.end(), skipped.begin(), skipped.end());
    auto package = [&](uint32_t distance) {
        return testpkg::StreamedPackage(
            {testpkg::Leaf(NODE_SCRIPT, BytesOf("appname=x")),
             file("one.txt", testpkg::RawSolidBlock(first)),
             file("..\\skipped.txt", testpkg::RawSolidBlock(skipped)),
             file("plain.txt", BytesOf("stored plain")),
             file("copy.txt", copying(both, distance))});
    };
    const Bytes sound = package(uint32_t(both.size()));
    PackageReader reader;
    ASSERT_TRUE(reader.OpenMemory(sound.data(), uint32_t(sound.size())));
    ASSERT_TRUE(LoadPackageTree(root, reader, nullptr));
    ASSERT_TRUE(root.ChildAt(2)->deferred);
    for (int run = 0; run < 2; ++run) {
        disk.files.clear();
        ASSERT_EQ(EXTRACT_OK, ExtractFiles(root, &reader, "I", kFakeOps, failed, sizeof failed));
        EXPECT_EQ(std::string(first.begin(), first.end()), disk.files["I\\one.txt"]);
        EXPECT_EQ("stored plain", disk.files["I\\plain.txt"]);
        EXPECT_EQ(std::string(20, 'a'), disk.files["I\\copy.txt"]);
        EXPECT_EQ(0u, disk.files.count("I\\..\\skipped.txt"));
    }

    const Bytes damaged = package(uint32_t(both.size()) + 1);  // before the first byte
    PackageReader damagedReader;
    PackageNode damagedRoot;
    ASSERT_TRUE(damagedReader.OpenMemory(damaged.data(), uint32_t(damaged.size())));
    ASSERT_TRUE(LoadPackageTree(damagedRoot, damagedReader, nullptr));
    const std::string logged = log.Text();
    EXPECT_EQ(EXTRACT_DAMAGED,
              ExtractFiles(damagedRoot, &damagedReader, "I", kFakeOps, failed, sizeof failed));
    EXPECT_EQ("I\\copy.txt", std::string(failed));
    EXPECT_NE(std::string::npos, log.Text().find("file=I\\copy.txt", logged.size()));
    char message[MESSAGE_SIZE];
    FormatWriteFailure(message, sizeof message, EXTRACT_DAMAGED, failed);
    EXPECT_STREQ(INSTALLER_DAMAGED_TEXT, message);
}

// The progress hears of each file before it is written and of every byte
// once written, adding up to InstalledBytes; a stop asked for between two
// files ends the extraction there, cancelled, the next file not begun.
TEST_F(ExtractFixture, ProgressCountsEveryByteAndStopsBetweenFiles)
{
    AddFile(root, "a.txt", "first");
    AddFile(root, "..\\outside.txt", "not installed");
    AddFile(root, "b.txt", std::string(3000, 'b').c_str());
    AddFile(root, "c.txt", "third");
    struct Seen {
        std::vector<std::string> files;
        uint64_t bytes = 0;
        size_t stopAfter = 0;
    } seen;
    ExtractProgress progress = {
        &seen,
        [](void* c, const char* path) { ((Seen*)c)->files.push_back(path); },
        [](void* c, uint32_t n) { ((Seen*)c)->bytes += n; },
        [](void* c) { return ((Seen*)c)->files.size() == ((Seen*)c)->stopAfter; }};
    EXPECT_EQ(3010u, InstalledBytes(root));
    EXPECT_EQ(EXTRACT_OK, ExtractFiles(root, nullptr, "I", kFakeOps, failed, sizeof failed, &progress));
    EXPECT_EQ(std::vector<std::string>({"I\\a.txt", "I\\b.txt", "I\\c.txt"}), seen.files);
    EXPECT_EQ(3010u, seen.bytes);

    seen = Seen();
    seen.stopAfter = 2;
    disk.files.clear();
    EXPECT_EQ(EXTRACT_CANCELLED,
              ExtractFiles(root, nullptr, "I", kFakeOps, failed, sizeof failed, &progress));
    EXPECT_EQ(2u, disk.files.size());
    EXPECT_EQ(0u, disk.files.count("I\\c.txt"));
}
