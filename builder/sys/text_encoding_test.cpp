/*
 * Checks the conversions with tables of literal bytes: parsing of code page names, both directions
 * of conversion, names with misread second bytes, text files with their marks and line numbers,
 * and case folding. A test typically parses a code page by name, converts, and compares bytes or
 * looks for part of the message. The expected bytes are written out, so the tests also depend on
 * the system's own conversion tables and need a system that knows the code pages named here.
 */
#include "builder/sys/text_encoding.h"

#include <gtest/gtest.h>

namespace {

// Takes the length from the string, so zero bytes inside it are kept. That matters for UTF-16,
// where the second byte of an ASCII letter is zero.
std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(CodePage, ParsesWindowsSingleByteCodePagesAndRaw)
{
    struct Case {
        const char* text;
        bool ok;
        unsigned number;
        // For "raw" only this flag is compared. Parse leaves the number untouched there, so the
        // 1252 in that row is not checked.
        bool raw;
    } cases[] = {
        {"1252", true, 1252, false},   {"cp1250", true, 1250, false}, {"CP1251", true, 1251, false},
        {"874", true, 874, false},     {"raw", true, 1252, true},     {"65001", true, 65001, false},
        {"utf-8", true, 65001, false}, {"utf-16", false, 0, false},   {"437", false, 0, false},
        {"", false, 0, false},         {"1252x", false, 0, false},    {"932", true, 932, false},
        {"cp936", true, 936, false},   {"CP949", true, 949, false},   {"950", true, 950, false},
        {"951", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new object for each row, so that a refused text cannot pass on what an earlier row
        // set.
        CodePage cp;
        std::string error;
        EXPECT_EQ(cp.Parse(c.text, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(cp.raw, c.raw);
            if (!c.raw)
                EXPECT_EQ(cp.number, c.number);
        } else {
            // The message has to name the option, so that the user can tell which argument was
            // refused.
            EXPECT_NE(error.find("--codepage"), std::string::npos);
        }
    }
}

// Names and texts as people write them, in and out of the code page.
TEST(CodePage, ConvertsUtf8AndNamesWhatItCannotHold)
{
    // Literals are broken before letters such as "d" and "e" because a hex escape takes in as many
    // hex digits as follow: "\xB3d" would be one escape, not a byte and a letter.
    struct Case {
        const char* codePage;
        std::string utf8;
        std::string expected;  // empty with `bad` set: refused
        // Counts bytes of the UTF-8 input, not characters or output bytes. In "latin-1 \xE9 byte"
        // the eight ASCII bytes before the bad one make it 8.
        size_t bad;
        const char* says;
    } cases[] = {
        {"1252", "plain ASCII", "plain ASCII", 0, nullptr},
        {"1252", "Caf\xC3\xA9 cr\xC3\xA8me", "Caf\xE9 cr\xE8me", 0, nullptr},
        {"1252",
         "Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC",
         "Gr\xF6\xDF"
         "e \x80",
         0, nullptr},
        {"1250",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "\xA3\xF3"
         "d\x9F",
         0, nullptr},
        {"1251", "\xD0\x9F\xD1\x80\xD0\xB8", "\xCF\xF0\xE8", 0, nullptr},
        {"1252",
         "x \xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "", 2, "(U+0141) cannot be written in code page 1252"},
        {"1252", "snow \xE2\x98\x83", "", 5, "U+2603"},
        {"1252", "latin-1 \xE9 byte", "", 8, "is not UTF-8"},
        {"1252", "cut \xC3", "", 4, "is not UTF-8"},
        {"raw", "kept \xE9 \xC3\xA9", "kept \xE9 \xC3\xA9", 0, nullptr},
        // The East Asian code pages: one or two bytes a character.
        {"932", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "\x93\xFA\x96\x7B.txt", 0, nullptr},  // 日本
        {"932", "a\xEF\xBD\xB1" "b", "a\xB1" "b", 0, nullptr},  // half-width katakana: one byte
        {"936", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4", 0, nullptr},       // 中文
        {"949", "\xED\x95\x9C\xEA\xB5\xAD", "\xC7\xD1\xB1\xB9", 0, nullptr},       // 한국
        {"950", "\xE8\xA1\xA8", "\xAA\xED", 0, nullptr},                            // 表
        {"950", "ok \xE3\x82\xA2", "", 3, "(U+30A2) cannot be written in code page 950"},
        {"932", "\xF0\x9F\x98\x80", "", 0, "(U+1F600) cannot be written in code page 932"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        CodePage cp;
        std::string error, out, problem;
        ASSERT_TRUE(cp.Parse(c.codePage, error)) << error;
        // No row expects 99, so a refusal that forgets to set the offset fails the comparison.
        size_t bad = 99;
        bool ok = cp.FromUtf8(c.utf8, out, bad, problem);
        // A row with `says` must be refused, with that text somewhere in the message; one without
        // must convert.
        if (c.says) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(bad, c.bad);
            EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        } else {
            ASSERT_TRUE(ok) << problem;
            EXPECT_EQ(out, c.expected);
            // Accepted rows must also survive the way back, which catches a table that is right in
            // one direction only. For raw both directions are plain copies, so even the lone 0xE9
            // returns unchanged.
            EXPECT_EQ(cp.ToUtf8(out), c.utf8) << "and back";
        }
    }
}

TEST(CodePage, BytesTheCodePageLeavesUndefinedComeBackAsTheyAre)
{
    CodePage cp;
    // A new CodePage is UTF-8, whose ToUtf8 returns its input without checking it, so the stray
    // 0x81 passes through.
    EXPECT_EQ(cp.ToUtf8("a\x81z"), "a\x81z");
    std::string error;
    ASSERT_TRUE(cp.Parse("932", error));
    // Only 0x93 0xFA forms a character here, U+65E5. 0xA0, 0x80 and the last 0x93, which has no
    // second byte, come back as single bytes, and "a" and "z" show that the decoder picks up again
    // after each.
    EXPECT_EQ(cp.ToUtf8("a\xA0\x93\xFA\x80z\x93"), "a\xA0\xE6\x97\xA5\x80z\x93")
        << "undefined bytes and a lead byte cut off at the end";
}

// In the double-byte code pages the second byte of a character may be a "\"
// or "|": the installer, reading names byte by byte, would split the name
// there or refuse it. Such characters are named with their bytes.
TEST(CodePage, NamesTheCharacterWhoseSecondByteTheInstallerMisreads)
{
    // The row "data\" followed by U+8868 holds two bytes 0x5C once converted. The first is a real
    // separator and must not be reported; the second ends the character 0x95 0x5C and must be.
    struct Case {
        const char* codePage;
        std::string utf8;
        const char* says;  // null: nothing misread
    } cases[] = {
        {"932", "\xE3\x82\xBD.txt", "\"\xE3\x82\xBD\" is 0x83 0x5C in code page 932"},  // ソ
        {"932", "data\\\xE8\xA1\xA8", "0x95 0x5C in code page 932, and its second byte is a \"\\\""},
        {"932", "\xE5\x80\x92", "is a \"|\" to the installer"},                // 倒
        {"936", "\xE4\xB9\x97", "0x81 0x5C in code page 936"},                   // 乗
        {"950", "\xE5\x90\x9C", "0xCA 0x7C in code page 950"},                   // 吜
        {"950", "\xE4\xB9\x88", "0xA4 0x5C in code page 950"},                   // 么
        {"932", "\xE6\x97\xA5\xE6\x9C\xAC\\a.txt", nullptr},                  // 日本\a.txt
        {"949", "\xED\x95\x9C\xEA\xB5\xAD", nullptr},                           // Korean trail bytes stay letters
        {"1252", "\xC3\xA9t\xC3\xA9", nullptr},
        {"raw", "\x83\x5C", nullptr},  // raw names are checked as they are on disk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        CodePage cp;
        std::string error;
        ASSERT_TRUE(cp.Parse(c.codePage, error)) << error;
        // The result is empty when nothing is misread, so a null `says` asks for an empty string
        // and not just for another message.
        const std::string why = cp.WhyBytesMisread(c.utf8);
        if (!c.says)
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

TEST(TextFile, ByteOrderMarksAndUtf16)
{
    const std::string text = "appname=Caf\xC3\xA9\r\n";
    // The four rows hold the same text in different encodings and must all decode to the same
    // UTF-8, with the mark gone and CR LF kept. The UTF-16 literals need their length given, since
    // they contain zero bytes: 2 for the mark and 14 units of 2 make 30.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"UTF-8", Bytes(text)},
        {"UTF-8 with BOM", Bytes("\xEF\xBB\xBF" + text)},
        {"UTF-16 LE", Bytes(std::string("\xFF\xFE"
                                        "a\0p\0p\0n\0a\0m\0e\0=\0C\0a\0f\0\xE9\0\r\0\n\0",
                                        30))},
        {"UTF-16 BE",
         Bytes(std::string("\xFE\xFF\0a\0p\0p\0n\0a\0m\0e\0=\0C\0a\0f\0\xE9\0\r\0\n", 30))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string utf8, problem;
        ASSERT_TRUE(DecodeTextFile(c.bytes, utf8, problem)) << problem;
        EXPECT_EQ(utf8, text);
    }
    std::string utf8, problem;
    // Five bytes: the mark, one whole unit and half of another. The odd length alone refuses it.
    EXPECT_FALSE(DecodeTextFile(Bytes(std::string("\xFF\xFE"
                                                  "a\0b",
                                                  5)),
                                utf8, problem));
    // 0xD800 opens a surrogate pair, but the unit after it is the letter "a", so the pair is not
    // completed.
    EXPECT_FALSE(DecodeTextFile(Bytes(std::string("\xFF\xFE\x00\xD8"
                                                  "a\0",
                                                  6)),
                                utf8, problem));
    // A character beyond the first plane, as a surrogate pair.
    ASSERT_TRUE(DecodeTextFile(Bytes(std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6)), utf8, problem));
    // The units 0xD83D and 0xDE00 join to U+1F600, which takes four bytes in UTF-8. Encoding each
    // half by itself would give six bytes that are not valid UTF-8.
    EXPECT_EQ(utf8, "\xF0\x9F\x98\x80");
}

TEST(TextFile, ConvertNamesFileAndLine)
{
    CodePage cp;
    std::string parseError;
    ASSERT_TRUE(cp.Parse("1252", parseError));
    std::vector<uint8_t> out;
    std::string error;
    // Covers both steps at once: the mark is dropped and the two bytes of U+00E9 become the single
    // byte 0xE9.
    ASSERT_TRUE(ConvertTextFile(cp, "s.txt", Bytes("\xEF\xBB\xBFtitle=Caf\xC3\xA9\n"), out, error));
    EXPECT_EQ(out, Bytes("title=Caf\xE9\n"));
    EXPECT_FALSE(ConvertTextFile(cp, "s.txt", Bytes("a\r\nb\nc\rd \xC5\x81\n"), out, error));
    EXPECT_EQ(error.find("s.txt:4: "), 0u) << error;
    // Pure ASCII passes byte for byte, CR, LF, zero bytes and all.
    const std::vector<uint8_t> ascii = Bytes(std::string("a\0b\r\n\rc\n", 8));
    // `out` still holds the result of the first call, so this also shows that a success replaces
    // the old content rather than adding to it.
    ASSERT_TRUE(ConvertTextFile(cp, "a.txt", ascii, out, error)) << error;
    EXPECT_EQ(out, ascii);
}

// A Unicode setup keeps UTF-8 as it is, any script and beyond the Basic
// Multilingual Plane, and still refuses what is not UTF-8.
TEST(TextFile, Utf8IsKeptAndChecked)
{
    // Not parsed on purpose of the check: the default values themselves must mean UTF-8 and be
    // recorded as 65001.
    CodePage cp;
    EXPECT_TRUE(cp.IsUtf8());
    EXPECT_EQ(cp.Recorded(), 65001u);
    std::vector<uint8_t> out;
    std::string error;
    const std::string text = "title=\xE6\x97\xA5\xE6\x9C\xAC \xCE\xB1 \xC5\x81\xC3\xB3"
                             "d\xC5\xBA \xD8\xB9 \xF0\x9F\x98\x80\n";
    // Even where no conversion is needed the mark is removed, so the output equals the text
    // without it.
    ASSERT_TRUE(ConvertTextFile(cp, "s.txt", Bytes("\xEF\xBB\xBF" + text), out, error)) << error;
    EXPECT_EQ(out, Bytes(text));
    EXPECT_EQ(cp.ToUtf8(text), text);
    EXPECT_EQ(cp.WhyBytesMisread(text), "");
    // In order: a lead byte with nothing after it, an overlong form of "/", an encoded surrogate,
    // a value above U+10FFFF, and a three-byte character cut after two. A check of the bit
    // patterns alone would accept the middle three.
    for (const char* bad :
         {"a\xE9", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "cut \xE6\x97"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ConvertTextFile(cp, "s.txt", Bytes(bad), out, error));
        EXPECT_NE(error.find("is not UTF-8"), std::string::npos) << error;
    }
}

TEST(CaseFold, NamesWindowsTakesForOne)
{
    // The pairs reach different branches of the folding: ASCII, Latin-1, the stretches of Latin
    // Extended-A where capitals are odd (U+0142 goes to U+0141, U+017A to U+0179), Cyrillic, and
    // the final sigma, which must meet the same capital as the ordinary one.
    const char* same[][2] = {
        {"Readme.txt", "README.TXT"},
        {"caf\xC3\xA9.txt", "CAF\xC3\x89.TXT"},
        {"\xC5\x82\xC3\xB3"
         "d\xC5\xBA",
         "\xC5\x81\xC3\x93"
         "D\xC5\xB9"},
        {"\xD0\xBF\xD1\x80\xD0\xB8", "\xD0\x9F\xD0\xA0\xD0\x98"},
        {"\xCE\xB1\xCF\x82", "\xCE\x91\xCE\xA3"},
    };
    for (auto& pair : same)
        EXPECT_EQ(CaseFoldKey(pair[0]), CaseFoldKey(pair[1])) << pair[0];
    EXPECT_NE(CaseFoldKey("a.txt"), CaseFoldKey("b.txt"));
    // Folding removes case and not accents, so these stay two different names.
    EXPECT_NE(CaseFoldKey("e.txt"), CaseFoldKey("\xC3\xA9.txt"));
    // The lone 0xE9 makes the whole name fall back to bytes: the letters before it are raised and
    // 0xE9 itself is kept.
    EXPECT_EQ(CaseFoldKey("raw \xE9"), "RAW \xE9");  // not UTF-8: ASCII letters only
}

}  // namespace
