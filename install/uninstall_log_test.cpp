#include "install/uninstall_log.h"
#include "tests/wine/logcheck_example.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The log path is the install directory text, a backslash and the file
// name. Here a backslash is an ordinary file-name byte, so a Windows-style
// install directory such as C:\Program Files\tEvo\Demo names one file in
// the current directory: each test runs in a fresh temporary directory and
// passes the real Windows texts through the unchanged API.
class UninstallLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tevo-uninstall-log-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        tempDir_ = pattern;
        oldDir_ = fs::current_path();
        fs::current_path(tempDir_);
        UninstallLog::Close();
    }

    void TearDown() override
    {
        UninstallLog::Close();
        fs::current_path(oldDir_);
        fs::remove_all(tempDir_);
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    static std::string LogOf(const std::string& installDir)
    {
        return Read(installDir + "\\uninstall.inf");
    }

    fs::path tempDir_;
    fs::path oldDir_;
};

TEST_F(UninstallLogTest, WholeRunGivesTheTwelveRecordsByteForByte)
{
    const std::string expected =
        "file=C:\\Program Files\\tEvo\\Demo\\uninstall.inf\r\n"
        "dir=C:\\Program Files\\tEvo\\Demo\r\n"
        "regkey=Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo 1.0\r\n"
        "file=C:\\Program Files\\tEvo\\Demo\\readme.txt\r\n"
        "file=C:\\Program Files\\tEvo\\Demo\\data\\a.dat\r\n"
        "dir=C:\\Program Files\\tEvo\\Demo\\data\r\n"
        "file=C:\\Program Files\\tEvo\\Demo\\data\\b.dat\r\n"
        "dir=C:\\Program Files\\tEvo\\Demo\\data\r\n"
        "dir=C:\\WINDOWS\\Start Menu\\Programs\\tEvo\r\n"
        "file=C:\\WINDOWS\\Start Menu\\Programs\\tEvo\\Demo.lnk\r\n"
        "file=C:\\Program Files\\tEvo\\Demo\\demo.ini\r\n"
        "dir=C:\\Program Files\\tEvo\\Demo\r\n";
    ASSERT_TRUE(WriteExampleLog("C:\\Program Files\\tEvo\\Demo"));
    EXPECT_STREQ("C:\\Program Files\\tEvo\\Demo\\uninstall.inf", UninstallLog::Path());
    EXPECT_FALSE(UninstallLog::IsOpen());
    EXPECT_EQ(expected, LogOf("C:\\Program Files\\tEvo\\Demo"));
}

TEST_F(UninstallLogTest, LogPathIsTheDirectoryTextPlusItsName)
{
    struct Case {
        const char* installDir;
        const char* logPath;
    } cases[] = {
        {"D:\\Apps\\Demo", "D:\\Apps\\Demo\\uninstall.inf"},
        // Nothing looks at a trailing backslash: it is doubled.
        {"D:\\", "D:\\\\uninstall.inf"},
        {"D:\\Apps\\", "D:\\Apps\\\\uninstall.inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installDir);
        ASSERT_TRUE(UninstallLog::Open(c.installDir));
        UninstallLog::Close();
        EXPECT_STREQ(c.logPath, UninstallLog::Path());
        EXPECT_EQ(std::string("file=") + c.logPath + "\r\ndir=" + c.installDir + "\r\n",
                  Read(c.logPath));
    }
}

TEST_F(UninstallLogTest, RecordsAfterTheOpeningTwo)
{
    const std::string dir(241, 'd');
    const std::string longName(600, 'n');
    struct Case {
        const char* name;
        std::function<void()> add;
        std::string records;
    } cases[] = {
        // Values stand verbatim: blanks, further "=", backslashes.
        {"file with =", [] { UninstallLog::AddFile("D", "a=b.ini"); }, "file=D\\a=b.ini\r\n"},
        {"blanks", [] { UninstallLog::AddFile("D", " blanks "); }, "file=D\\ blanks \r\n"},
        {"regkey",
         [] {
             UninstallLog::AddRegKey(
                 "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\My\\App");
         },
         "regkey=Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\My\\App\r\n"},
        {"dir of two parts", [] { UninstallLog::AddDir("D", "x\\y"); }, "dir=D\\x\\y\r\n"},
        {"one-part forms",
         [] {
             UninstallLog::AddFile("D\\f");
             UninstallLog::AddDir("D\\g");
         },
         "file=D\\f\r\ndir=D\\g\r\n"},
        // Never cut to some buffer's size.
        {"long path", [&] { UninstallLog::AddFile("D", longName.c_str()); },
         "file=D\\" + longName + "\r\n"},
        // One value must never read as two records to the uninstaller.
        {"line ends and missing parts",
         [] {
             UninstallLog::AddFile("x\r\ndir=C:\\WINDOWS");
             UninstallLog::AddFile("D", "x\ndir=C:\\WINDOWS");
             UninstallLog::AddDir("D\r", "x");
             UninstallLog::AddRegKey("Software\nx");
             UninstallLog::AddFile(nullptr);
             UninstallLog::AddFile("D", nullptr);
             UninstallLog::AddDir("D", nullptr);
             UninstallLog::AddFile("D\\kept");
         },
         "file=D\\kept\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(UninstallLog::Open("D"));
        c.add();
        UninstallLog::Close();
        EXPECT_EQ("file=D\\uninstall.inf\r\ndir=D\r\n" + c.records, LogOf("D"));
    }
    // The longest install directory writes its records in full too.
    ASSERT_TRUE(UninstallLog::Open(dir.c_str()));
    UninstallLog::AddFile(dir.c_str(), longName.c_str());
    UninstallLog::Close();
    EXPECT_EQ("file=" + dir + "\\uninstall.inf\r\ndir=" + dir + "\r\nfile=" + dir + "\\" +
                  longName + "\r\n",
              LogOf(dir));
    EXPECT_FALSE(UninstallLog::Open("E\nF"));
}

TEST_F(UninstallLogTest, NothingIsWrittenWhileNoLogIsOpen)
{
    // Before the first open, after a close and after a failed open alike.
    auto addEverything = [] {
        UninstallLog::AddFile("D\\f");
        UninstallLog::AddFile("D", "f");
        UninstallLog::AddDir("D");
        UninstallLog::AddDir("D", "sub");
        UninstallLog::AddRegKey("Software\\k");
        UninstallLog::Close();
    };
    addEverything();
    EXPECT_TRUE(fs::is_empty(tempDir_));

    ASSERT_TRUE(UninstallLog::Open("D"));
    UninstallLog::Close();
    addEverything();
    EXPECT_EQ("file=D\\uninstall.inf\r\ndir=D\r\n", LogOf("D"));

    // A directory that does not exist: the path is stored, no log is open.
    EXPECT_FALSE(UninstallLog::Open("missing/dir"));
    EXPECT_STREQ("missing/dir\\uninstall.inf", UninstallLog::Path());
    EXPECT_FALSE(UninstallLog::IsOpen());
    addEverything();
    EXPECT_EQ("file=D\\uninstall.inf\r\ndir=D\r\n", LogOf("D"));
}

TEST_F(UninstallLogTest, RetryStartsANewLog)
{
    // A retry into another directory leaves two logs, the first with the
    // records of the failed attempt; into the same one it starts afresh.
    struct Case {
        const char* second;
        std::string firstLog;
        std::string secondLog;
    } cases[] = {
        {"B", "file=A\\uninstall.inf\r\ndir=A\r\nfile=A\\one\r\n",
         "file=B\\uninstall.inf\r\ndir=B\r\nfile=two\r\n"},
        {"A", "file=A\\uninstall.inf\r\ndir=A\r\nfile=two\r\n",
         "file=A\\uninstall.inf\r\ndir=A\r\nfile=two\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        ASSERT_TRUE(UninstallLog::Open("A"));
        UninstallLog::AddFile("A\\one");
        ASSERT_TRUE(UninstallLog::Open(c.second));
        UninstallLog::AddFile("two");
        UninstallLog::Close();
        EXPECT_EQ(c.firstLog, LogOf("A"));
        EXPECT_EQ(c.secondLog, LogOf(c.second));
    }
}

TEST_F(UninstallLogTest, LongestInstallDirectoryThatHoldsItsLog)
{
    const std::string longest(241, 'x');
    const std::string tooLong(242, 'y');
    EXPECT_TRUE(UninstallLog::Fits(longest.c_str()));
    EXPECT_FALSE(UninstallLog::Fits(tooLong.c_str()));
    EXPECT_TRUE(UninstallLog::Fits(""));
    EXPECT_FALSE(UninstallLog::Fits(nullptr));

    ASSERT_TRUE(UninstallLog::Open(longest.c_str()));
    EXPECT_EQ(255u, strlen(UninstallLog::Path()));

    // Refused: the log path, the open log and the disk stay as they were.
    EXPECT_FALSE(UninstallLog::Open(tooLong.c_str()));
    EXPECT_EQ(longest + "\\uninstall.inf", UninstallLog::Path());
    EXPECT_TRUE(UninstallLog::IsOpen());
    EXPECT_EQ(1, std::distance(fs::directory_iterator(tempDir_), fs::directory_iterator()));
    UninstallLog::AddFile("still-here");
    UninstallLog::Close();
    EXPECT_EQ("file=" + longest + "\\uninstall.inf\r\ndir=" + longest + "\r\nfile=still-here\r\n",
              LogOf(longest));
}

}  // namespace
