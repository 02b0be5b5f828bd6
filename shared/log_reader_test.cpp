/*
 * Runs logs held in strings through a LogReader and compares the records and the verdict that come
 * out with the expected ones. ReadLog feeds the text in pieces, ends it with Finish and then asks
 * IsLog, while Collect, the sink, adds a string for every record to the Read passed as context.
 * Small pieces make a mark, a kind word or a line end fall across two Feed calls, where the reader
 * must carry its state over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/log_reader.h"

namespace {

struct Read {
    std::vector<std::string> records;  // "kind|value"
    bool isLog = false;
};

void Collect(void* context, LogRecordKind kind, const char* value, uint32_t length)
{
    // Indexed by LogRecordKind, so the order is that of the enum; a new kind needs its word here,
    // or the index runs past the end.
    static const char* const names[] = {"file", "dir", "regkey", "userkey"};
    ((Read*)context)
        ->records.push_back(std::string(names[kind]) + "|" + std::string(value, length));
}

// Feeds the text in pieces of `piece` bytes (0: all at once).
Read ReadLog(const std::string& text, size_t piece = 0)
{
    Read read;
    LogReader reader(Collect, &read);
    if (piece == 0)
        piece = text.size() ? text.size() : 1;
    for (size_t at = 0; at < text.size(); at += piece)
        reader.Feed(text.data() + at, (uint32_t)std::min(piece, text.size() - at));
    // Must come before IsLog: a log such as "regkey=Software\x", with no line end, has its only
    // line judged here.
    reader.Finish();
    read.isLog = reader.IsLog();
    return read;
}

// The UTF-8 form: the mark ends up in no record, and a record that is not
// UTF-8 is skipped; without the mark the same bytes are ANSI records.
TEST(LogReader, TellsTheUtf8FormByItsMark)
{
    // E6 97 A5 is one whole UTF-8 character, but E9 before ".txt" starts a character that is never
    // completed, so only the second record is invalid.
    const std::string records = "file=C:\\\xE6\x97\xA5\\uninstall.inf\r\n"
                                "file=C:\\\xE6\x97\xA5\\caf\xE9.txt\r\n"
                                "dir=C:\\\xE6\x97\xA5\r\n";
    for (size_t piece : {0, 1, 2}) {
        Read read = ReadLog("\xEF\xBB\xBF" + records, piece);
        EXPECT_TRUE(read.isLog);
        EXPECT_EQ(read.records, (std::vector<std::string>{"file|C:\\\xE6\x97\xA5\\uninstall.inf",
                                                          "dir|C:\\\xE6\x97\xA5"}));
    }
    EXPECT_EQ(ReadLog(records).records.size(), 3u);
}

TEST(LogReader, ReadsTheInstallersRecordsWithEitherLineEnd)
{
    const std::string crlf =
        "file=C:\\Program Files\\tEvo\\Demo\\uninstall.inf\r\n"
        "dir=C:\\Program Files\\tEvo\\Demo\r\n"
        "regkey=Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo 1.0\r\n"
        "userkey=Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo 1.0\r\n"
        "file=C:\\Program Files\\tEvo\\Demo\\a=b.ini\r\n";
    const std::vector<std::string> expected = {
        "file|C:\\Program Files\\tEvo\\Demo\\uninstall.inf",
        "dir|C:\\Program Files\\tEvo\\Demo",
        "regkey|Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo 1.0",
        "userkey|Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo 1.0",
        "file|C:\\Program Files\\tEvo\\Demo\\a=b.ini",
    };
    std::string lf = crlf;
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.erase(at, 1);
    // The third text lacks its last CR LF, so its last record has to come from Finish.
    for (const std::string& text : {crlf, lf, crlf.substr(0, crlf.size() - 2)}) {
        // Pieces of 1 part every CR from its LF.
        for (size_t piece : {0, 1, 3, 64}) {
            Read read = ReadLog(text, piece);
            EXPECT_TRUE(read.isLog);
            EXPECT_EQ(expected, read.records) << "piece " << piece;
        }
    }
}

TEST(LogReader, SkipsUnknownKindsAndMalformedLines)
{
    const std::string text = std::string("file=C:\\a\\uninstall.inf\r\n") +
                             "\r\n"                                      // empty line
                             "shortcut=C:\\x.lnk\r\n"                    // unknown kind
                             "FILE=C:\\a\\b\r\n"                         // kinds are lower case
                             "file C:\\a\\c\r\n"                         // no "="
                             "file=\r\n"                                 // no value
                             "dir=C:\\a\\\rb\r\n"                        // a CR inside
                             + std::string("file=C:\\a\\\0d\r\n", 13) +  // a zero byte inside
                             " dir=C:\\a\r\n"
                             "dir=C:\\a\\data\n";
    EXPECT_EQ((std::vector<std::string>{"file|C:\\a\\uninstall.inf", "dir|C:\\a\\data"}),
              ReadLog(text).records);
}

TEST(LogReader, SkipsAnOverlongLineWholeAndGoesOn)
{
    // With "file=" this line is 1029 bytes and fits MAX_LINE (1023 + 9 + 3 = 1035), so the limit
    // on the value has to refuse it; the line of `huge` outgrows the buffer.
    const std::string longValue(LogReader::MAX_VALUE + 1, 'x');
    const std::string longest(LogReader::MAX_VALUE, 'y');
    const std::string huge(100000, 'z');
    // At 700 bytes a piece the huge line spans more than 140 Feed calls, so the skipping must last
    // across them.
    Read read = ReadLog("dir=C:\\a\r\nfile=" + longValue + "\r\nregkey=" + longest +
                            "\r\nfile=" + huge + "\ndir=C:\\b\r\n",
                        700);
    EXPECT_EQ((std::vector<std::string>{"dir|C:\\a", "regkey|" + longest, "dir|C:\\b"}),
              read.records);
}

TEST(LogReader, ALogIsAFileWhoseFirstLineIsARecord)
{
    // The first line alone decides: a good record after an empty, unknown or overlong line does
    // not help, and a mark counts only at the very start.
    const struct {
        std::string text;
        bool isLog;
    } cases[] = {
        {"file=C:\\a\\uninstall.inf\r\n", true},
        {"regkey=Software\\x", true},
        {"", false},
        {"\r\nfile=C:\\a\\uninstall.inf\r\n", false},
        {"[Setup]\r\nfile=C:\\a\\uninstall.inf\r\n", false},
        {"\xEF\xBB\xBF"
         "file=C:\\a\\uninstall.inf\r\n",
         true},  // the UTF-8 form
        {"file=C:\\a\\uninstall.inf\r\n\xEF\xBB\xBF", true},
        {"x\xEF\xBB\xBF"
         "file=C:\\a\\uninstall.inf\r\n",
         false},
        {"MZ\x90\0\3\0\0\0", false},
        {"file=" + std::string(5000, 'x') + "\r\ndir=C:\\a\r\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.isLog, ReadLog(c.text, 2).isLog) << c.text.substr(0, 40);
}

}  // namespace
