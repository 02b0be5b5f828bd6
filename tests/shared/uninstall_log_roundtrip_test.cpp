// The uninstall log is written by the installer (install/uninstall_log.cpp)
// and read by the uninstaller (uninstall/log_reader.cpp), two programs that
// share no code, only the record format of shared/uninstall_log_format.h.
// This writes a log with the one and reads it back with the other.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "install/uninstall_log.h"
#include "tests/util/install_tree_test_util.h"
#include "shared/log_reader.h"

namespace {

using Record = std::pair<LogRecordKind, std::string>;

void Collect(void* context, LogRecordKind kind, const char* value, uint32_t length)
{
    static_cast<std::vector<Record>*>(context)->emplace_back(kind, std::string(value, length));
}

std::vector<Record> ReadBack(const std::string& log, size_t pieceSize)
{
    std::vector<Record> records;
    LogReader reader(Collect, &records);
    for (size_t at = 0; at < log.size(); at += pieceSize)
        reader.Feed(log.data() + at, (uint32_t)std::min(pieceSize, log.size() - at));
    reader.Finish();
    EXPECT_TRUE(reader.IsLog());
    return records;
}

TEST(UninstallLogRoundTrip, TheUninstallerReadsEveryRecordTheInstallerWrites)
{
    installtest::CapturedLog log;
    ASSERT_TRUE(UninstallLog::IsOpen());
    const std::string installDir = log.folder + "/install";
    const std::string longName(300, 'n');  // longer than any field of the installer
    UninstallLog::AddRegKey("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo 1.0");
    UninstallLog::AddFile("C:\\Program Files\\tEvo\\Demo\\readme.txt");
    UninstallLog::AddDir("C:\\Program Files\\tEvo\\Demo", "data");
    UninstallLog::AddFile("C:\\Program Files\\tEvo\\Demo\\data", "a=b.dat");
    UninstallLog::AddFile("C:\\Program Files\\tEvo\\Demo\\bad\r\ndir=C:\\WINDOWS");  // skipped
    UninstallLog::AddDir("C:\\WINDOWS\\Start Menu\\Programs\\tEvo");
    UninstallLog::AddFile("C:\\Program Files\\tEvo\\Demo", longName.c_str());
    UninstallLog::Close();

    const std::vector<Record> expected = {
        {LOG_FILE, log.path},
        {LOG_DIR, installDir},
        {LOG_REGKEY, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo 1.0"},
        {LOG_FILE, "C:\\Program Files\\tEvo\\Demo\\readme.txt"},
        {LOG_DIR, "C:\\Program Files\\tEvo\\Demo\\data"},
        {LOG_FILE, "C:\\Program Files\\tEvo\\Demo\\data\\a=b.dat"},
        {LOG_DIR, "C:\\WINDOWS\\Start Menu\\Programs\\tEvo"},
        {LOG_FILE, "C:\\Program Files\\tEvo\\Demo\\" + longName},
    };
    const std::string bytes = log.OnDisk(0);
    for (size_t pieceSize : {size_t(1), size_t(7), bytes.size()})
        EXPECT_EQ(expected, ReadBack(bytes, pieceSize)) << "fed in pieces of " << pieceSize;
}

}  // namespace
