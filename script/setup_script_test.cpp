#include "script/setup_script.h"
#include "shared/text_code_page.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs one lookup over an explicit text; the value comes back as a string
// of exactly the bytes before the copied terminator.
struct Lookup {
    int found;
    std::string value;
    int32_t next;
    bool truncated;
};

Lookup Find(const std::string& script, const char* key, int32_t start = 0, uint32_t destSize = 256)
{
    std::vector<char> dest(destSize + 1, '#');
    Lookup r{0, "", -7, true};
    r.found = FindScriptValueIn(script.data(), (uint32_t)script.size(), key, dest.data(), destSize,
                                start, &r.next, &r.truncated);
    if (r.found)
        r.value = std::string(dest.data(), strlen(dest.data()));
    return r;
}

// Every value of a key, in the every-value calling pattern.
std::vector<std::string> FindAll(const std::string& script, const char* key)
{
    std::vector<std::string> values;
    int32_t next = 0;
    char dest[256];
    while (FindScriptValueIn(script.data(), (uint32_t)script.size(), key, dest, sizeof dest, next,
                             &next)) {
        values.push_back(dest);
    }
    return values;
}

TEST(FindScriptValue, WorkedExample)
{
    const std::string script = "appname=Foo\r\nicon=a.exe,A\r\nicon=b.exe,B";
    ASSERT_EQ(39u, script.size());

    Lookup app = Find(script, "appname=");
    EXPECT_EQ(1, app.found);
    EXPECT_EQ("Foo", app.value);
    EXPECT_EQ(12, app.next);

    Lookup first = Find(script, "icon=");
    EXPECT_EQ(1, first.found);
    EXPECT_EQ("a.exe,A", first.value);
    EXPECT_EQ(26, first.next);

    Lookup second = Find(script, "icon=", 26);
    EXPECT_EQ(1, second.found);
    EXPECT_EQ("b.exe,B", second.value);
    EXPECT_EQ(40, second.next);

    Lookup none = Find(script, "icon=", 40);
    EXPECT_EQ(0, none.found);
    EXPECT_EQ(40, none.next);
}

TEST(FindScriptValue, LineEndsGiveTheSameValues)
{
    for (const char* eol : {"\n", "\r", "\r\n"}) {
        SCOPED_TRACE(testing::Message() << "line end " << (int)eol[0] << " " << (int)eol[1]);
        std::string script = std::string("appname=App") + eol + "icon=a.exe /s,A" + eol +
                             "del=x.ini" + eol + "icon=b.exe" + eol + "title=T" + eol;
        EXPECT_EQ("App", Find(script, "appname=").value);
        EXPECT_EQ("T", Find(script, "title=").value);
        EXPECT_EQ((std::vector<std::string>{"a.exe /s,A", "b.exe"}), FindAll(script, "icon="));
        EXPECT_EQ((std::vector<std::string>{"x.ini"}), FindAll(script, "del="));
        // Next points just past the first terminator byte: at the LF of a
        // CR LF, which then reads as an empty line.
        EXPECT_EQ((int32_t)(script.size() - strlen(eol)) + 1, Find(script, "title=").next);
    }
}

TEST(FindScriptValue, KeyComparison)
{
    struct Case {
        const char* script;
        const char* key;
        int found;
    } cases[] = {
        {"AppName=x", "appname=", 1},
        {"TITLE=x", "title=", 1},
        {"Icon=x", "icon=", 1},
        {"dEl=x", "del=", 1},
        {" title=x", "title=", 0},   // must start at the line's first byte
        {"title = x", "title=", 0},  // the "=" is part of the key
        {"title:x", "title=", 0},
        {"titlex=x", "title=", 0},
        {"\xC9"
         "con=x",
         "\xE9"
         "con=",
         0},                         // bytes above 127 are never folded
        {"tit", "title=", 0},        // shorter than the key
        {"tit\nle=x", "title=", 0},  // a short line never matches across its end
        {"[x=1", "{x=", 0},          // folding by bit 5 alone would take '[' for '{'
        {"@pp=x", "`pp=", 0},
        {"ZZ=x", "zz=", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(c.found, Find(c.script, c.key).found);
    }
    // A zero byte inside the compared bytes never matches.
    EXPECT_EQ(0, Find(std::string("icon\0=x", 7), "icon=").found);
}

TEST(FindScriptValue, KeyComparisonIgnoresTheLocale)
{
    // Under a Turkish locale, tolower('I') is not 'i'; the reader must not care.
    const char* old = setlocale(LC_CTYPE, nullptr);
    std::string saved = old ? old : "C";
    if (setlocale(LC_CTYPE, "tr_TR.ISO-8859-9") || setlocale(LC_CTYPE, "tr_TR.UTF-8")) {
        EXPECT_EQ(1, Find("ICON=x", "icon=").found);
        EXPECT_EQ(1, Find("TITLE=x", "title=").found);
    }
    setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(1, Find("ICON=x", "icon=").found);
}

TEST(FindScriptValue, ValuesAreCopiedByteForByte)
{
    EXPECT_EQ("  My App  ", Find("title=  My App  ", "title=").value);
    EXPECT_EQ("a=b.ini", Find("del=a=b.ini", "del=").value);
    EXPECT_EQ("\xE4\xF6\xFC", Find("appname=\xE4\xF6\xFC\r\n", "appname=").value);

    Lookup empty = Find("appname=\r\ntitle=T", "appname=");
    EXPECT_EQ(1, empty.found);
    EXPECT_EQ("", empty.value);
    EXPECT_FALSE(empty.truncated);

    // Two lines of the same key: the first one wins.
    EXPECT_EQ("One", Find("appname=One\nappname=Two", "appname=").value);
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}),
              FindAll("icon=1\nx\nicon=2\n\n\nicon=3", "icon="));
}

TEST(FindScriptValue, ZeroByteInsideAValueEndsItForReaders)
{
    const std::string script("title=ab\0cd\nicon=x", 18);
    char dest[16];
    memset(dest, '#', sizeof dest);
    int32_t next = 0;
    ASSERT_EQ(1, FindScriptValueIn(script.data(), (uint32_t)script.size(), "title=", dest,
                                   sizeof dest, 0, &next));
    EXPECT_STREQ("ab", dest);
    // The bytes after the zero are copied too, then the terminator.
    EXPECT_EQ(0, memcmp(dest, "ab\0cd\0", 6));
    EXPECT_EQ('#', dest[6]);
    EXPECT_EQ(12, next);
    EXPECT_EQ("x", Find(script, "icon=").value);
}

TEST(FindScriptValue, ValueLimits)
{
    struct Case {
        size_t valueLength;
        uint32_t destSize;
        size_t kept;
        bool truncated;
    } cases[] = {
        {255, 256, 255, false},  // the longest value that fits
        {256, 256, 255, true},   // one byte too long
        {511, 512, 511, false}, {600, 512, 511, true},
        {0, 1, 0, false},  // only the terminator fits, and it is enough
        {1, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.valueLength << " into " << c.destSize);
        std::string value(c.valueLength, 'v');
        std::vector<char> dest(c.destSize + 8, '#');
        bool truncated = !c.truncated;
        std::string script = "title=" + value + "\nicon=i";
        ASSERT_EQ(1, FindScriptValueIn(script.data(), (uint32_t)script.size(),
                                       "title=", dest.data(), c.destSize, 0, nullptr, &truncated));
        EXPECT_EQ(std::string(c.kept, 'v'), std::string(dest.data()));
        EXPECT_EQ(c.truncated, truncated);
        // Nothing past the field is touched.
        for (size_t i = c.destSize; i < dest.size(); ++i)
            EXPECT_EQ('#', dest[i]) << i;
    }
}

// A value cut to fit its field keeps whole characters in a Unicode setup,
// and whole bytes in an ANSI one.
TEST(FindScriptValue, ACutValueKeepsWholeCharactersOfUtf8)
{
    const std::string script = "title=\xC5\x81\xC3\xB3"
                               "d\xC5\xBA\r\n";  // Łódź
    struct Case {
        uint32_t codePage, fieldSize;
        const char* kept;
    } cases[] = {
        {65001, 4, "\xC5\x81"},
        {65001, 5, "\xC5\x81\xC3\xB3"},
        {65001, 7,
         "\xC5\x81\xC3\xB3"
         "d"},
        {0, 4, "\xC5\x81\xC3"},
        {65001, 8,
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA"},
    };
    for (const Case& c : cases) {
        g_textCodePage = c.codePage;
        char field[16];
        bool truncated = false;
        ASSERT_EQ(FindScriptValueIn(script.data(), uint32_t(script.size()), "title=", field,
                                    c.fieldSize, 0, nullptr, &truncated),
                  1);
        EXPECT_STREQ(field, c.kept) << c.codePage << " " << c.fieldSize;
        EXPECT_EQ(truncated, c.fieldSize < 8);
    }
    g_textCodePage = 0;
}

TEST(FindScriptValue, ZeroSizedDestinationIsLeftAlone)
{
    char dest[4] = "old";
    bool truncated = false;
    int32_t next = 0;
    EXPECT_EQ(1, FindScriptValueIn("del=x", 5, "del=", dest, 0, 0, &next, &truncated));
    EXPECT_STREQ("old", dest);
    EXPECT_TRUE(truncated);
    EXPECT_EQ(6, next);
}

TEST(FindScriptValue, NotFoundLeavesTheDestinationUntouched)
{
    char dest[16] = "Unknown";
    int32_t next = 0;
    bool truncated = true;
    EXPECT_EQ(0, FindScriptValueIn("title=T\nicon=x", 14, "appname=", dest, sizeof dest, 0, &next,
                                   &truncated));
    EXPECT_STREQ("Unknown", dest);
    EXPECT_EQ(15, next);
    EXPECT_FALSE(truncated);
}

TEST(FindScriptValue, EmptyScriptAndOffsetsAtOrPastTheEnd)
{
    struct Case {
        std::string script;
        int32_t start;
        int32_t next;
    } cases[] = {
        {"", 0, 1},          {"", 5, 1},        {"icon=x", 6, 7}, {"icon=x", 7, 7},
        {"icon=x", 1000, 7}, {"icon=x", -1, 7},  // a negative offset names no line
        {"icon=x\n", 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.script << "' from " << c.start);
        Lookup r = Find(c.script, "icon=", c.start);
        EXPECT_EQ(0, r.found);
        EXPECT_EQ(c.next, r.next);
    }
    // No next offset asked for: still fine.
    char dest[8];
    EXPECT_EQ(0, FindScriptValueIn("", 0, "icon=", dest, sizeof dest, 0, nullptr));
    EXPECT_EQ(0, FindScriptValueIn(nullptr, 10, "icon=", dest, sizeof dest, 0, nullptr));
}

TEST(FindScriptValue, NeverReadsPastTheLength)
{
    // The bytes after the length belong to something else; the last line
    // ends at the length even though more letters follow in memory.
    const std::string memory = "del=abc\ndel=xyzMORE";
    std::vector<std::string> values;
    int32_t next = 0;
    char dest[32];
    while (FindScriptValueIn(memory.data(), 15, "del=", dest, sizeof dest, next, &next))
        values.push_back(dest);
    EXPECT_EQ((std::vector<std::string>{"abc", "xyz"}), values);
    EXPECT_EQ(16, next);
    // A key that would run past the length is not compared at all.
    EXPECT_EQ(0, FindScriptValueIn("del", 3, "del=", dest, sizeof dest, 0, nullptr));
}

TEST(FindScriptValue, ReadsTheScriptView)
{
    const std::string script = "appname=Demo\r\ntitle=Demo 1.0\r\n";
    const ScriptView view{script.data(), (uint32_t)script.size()};
    char name[256] = "Unknown";
    bool truncated = true;
    EXPECT_EQ(1, FindScriptValue(view, "appname=", name, sizeof name, 0, nullptr, &truncated));
    EXPECT_STREQ("Demo", name);
    EXPECT_FALSE(truncated);
    int32_t next = 0;
    char title[512];
    EXPECT_EQ(1, FindScriptValue(view, "TITLE=", title, sizeof title, 0, &next));
    EXPECT_STREQ("Demo 1.0", title);
    EXPECT_EQ(29, next);
    EXPECT_EQ(0, FindScriptValue(view, "icon=", title, sizeof title, 0, &next));
    EXPECT_EQ(0, FindScriptValue(ScriptView(), "icon=", title, sizeof title, 0, &next));
    EXPECT_EQ(1, next);
}

}  // namespace
