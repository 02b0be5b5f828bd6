/*
 * Feeds literal scripts to LintScript and compares what it writes to its error stream. Lint()
 * passes a temporary file as that stream, reads it back and cuts it into one string per warning,
 * so the tests can count warnings and match their text. One table holds scripts that must stay
 * silent even when strict; the other pairs a script with the one warning it must give, or with
 * none. The remaining tests cover line numbering, several problems in one script and an empty
 * script.
 */
#include "builder/pack/script_lint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// ok is LintScript's own return value, so a lenient call can have ok true while lines is not
// empty.
struct LintResult {
    bool ok;
    std::vector<std::string> lines;  // each warning line, without its newline
};

// Uses the overload that prints to a stream, since it gives both a result and finished warning
// lines to check.
LintResult Lint(const std::string& bytes, bool strict = false)
{
    std::FILE* err = std::tmpfile();
    EXPECT_NE(nullptr, err);
    LintResult r;
    r.ok = LintScript("setup.txt", bytes, strict, err);
    // An update stream needs a repositioning between writing and reading, and reading has to start
    // at the first warning.
    std::rewind(err);
    std::string text;
    // c is an int so that EOF stays distinct from a byte 0xFF.
    for (int c; (c = std::fgetc(err)) != EOF;)
        text += (char)c;
    std::fclose(err);
    size_t start = 0;
    // The text "a\nb\n" gives "a" and "b": after the second newline start equals the size, 4, and
    // the loop ends without adding an empty string.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        r.lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return r;
}

// One valid line to put in front of a case: it keeps the missing-name warning away and makes the
// line under test number 2.
const std::string kApp = "appname=Demo\n";

TEST(LintScript, CleanScriptsGiveNoWarnings)
{
    // The first script has no line end at all, and the third separates its lines by lone CRs with
    // blank lines between. The last fills its values to 255 and 511 bytes; one byte more is a
    // warning in the next test.
    const std::string scripts[] = {
        "appname=Demo",
        "appname=Demo\r\ntitle=Demo 1.0\r\nicon=demo.exe /s,Demo\r\ndel=demo.ini\r\n",
        "appname=Demo\rtitle=T\r\r\ricon=bin\\demo.exe\r",
        "\n\nAPPNAME=Demo\n\nIcon=demo.exe\nDEL=logs\\x.log\n",  // keys in any case
        "appname=\ntitle=\n",                                      // empty values are legal
        "appname=Demo\nicon=demo.exe --mode=a,b,Demo, the app\n",  // name may hold commas
        "appname=Demo\nicon=a..b.exe,x..y\ndel=v1..2\\x.ini\n",    // dots inside a name
        "appname=Demo\nversion=1.2.3\npublisher=Acme, Inc.\nurl=https://example.com/demo\n"
        "group=Acme Tools\n",
        "appname=" + std::string(255, 'a') + "\ntitle=" + std::string(511, 't') +  // at the limits
            "\nicon=" + std::string(255, 'i') + "\ndel=" + std::string(255, 'd'),
    };
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script.substr(0, 80));
        LintResult r = Lint(script, true);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(std::vector<std::string>{}, r.lines);
    }
}

TEST(LintScript, Warnings)
{
    struct Case {
        // A std::string and not a char pointer, because one script holds a zero byte: it is built
        // with its length, 11, from six bytes of "title=" and five of value.
        std::string script;
        // An excerpt searched for anywhere in the line, so an entry may leave out the file and
        // line number. Empty means that no warning may come.
        std::string warning;  // the one expected warning line
    } cases[] = {
        {kApp + " title=x", "setup.txt:2: warning: not an entry"},
        {kApp + "title = x", "setup.txt:2: warning: not an entry"},
        {kApp + "# comment", "setup.txt:2: warning: not an entry"},
        {kApp + "revision=1", "setup.txt:2: warning: not an entry"},
        {kApp + "version=1\nversion=2",
         "setup.txt:3: warning: version= repeated: only the first one, on line 2"},
        {kApp + "url=" + std::string(256, 'u'),
         "setup.txt:2: warning: url= value is 256 bytes long; the installer holds at most 255"},
        {kApp + "group=" + std::string(64, 'g'),
         "setup.txt:2: warning: group= value is 64 bytes long; the installer holds at most 63"},
        {kApp + "group=", "setup.txt:2: warning: group= \"\" is not one folder name"},
        {kApp + "group=Acme\\Tools", "group= \"Acme\\Tools\" is not one folder name"},
        {kApp + "group=..", "is not one folder name"},
        {kApp + "group=C:", "is not one folder name"},
        {kApp + "group=Acme.", "is not one folder name"},
        {kApp + "group=NUL", "is not one folder name"},
        {kApp + "scope=User", "setup.txt:2: warning: scope= \"User\" is neither user nor machine"},
        {kApp + "scope=", "scope= \"\" is neither user nor machine"},
        {kApp + "scope=user\nscope=machine", "setup.txt:3: warning: scope= repeated"},
        {"title=T", "setup.txt: warning: no appname= line"},
        {kApp + "appname=Other",
         "setup.txt:2: warning: appname= repeated: only the first one, on line 1, is read"},
        {kApp + "title=A\ntitle=B",
         "setup.txt:3: warning: title= repeated: only the first one, on line 2"},
        {"appname=" + std::string(256, 'a'),
         "setup.txt:1: warning: appname= value is 256 bytes long; the installer holds at most 255"},
        {kApp + "title=" + std::string(512, 't'),
         "setup.txt:2: warning: title= value is 512 bytes long; the installer holds at most 511"},
        {kApp + "icon=" + std::string(256, 'i'),
         "setup.txt:2: warning: icon= value is 256 bytes long"},
        {kApp + "del=" + std::string(256, 'd'),
         "setup.txt:2: warning: del= value is 256 bytes long"},
        {kApp + std::string("title=ab\0cd", 11),
         "setup.txt:2: warning: title= value holds a zero byte"},
        {kApp + "del=..\\..\\WINDOWS\\win.ini",
         "setup.txt:2: warning: del= path \"..\\..\\WINDOWS\\win.ini\" has a \"..\" part"},
        {kApp + "del=sub/../../x", "has a \"..\" part"},
        {kApp + "del=sub\\..", "has a \"..\" part"},
        {kApp + "del=sub\\...\\x", "has a \"..\" part"},
        {kApp + "del=. .\\x", "has a \"..\" part"},
        {kApp + "del=C:\\boot.ini", "holds a drive or colon"},
        {kApp + "del=x:stream", "holds a drive or colon"},
        {kApp + "del=\\\\server\\share\\x", "starts with a double backslash"},
        {kApp + "del=//server/share/x", "starts with a double backslash"},
        // A del= value names one file: a folder or a pattern makes the
        // uninstaller's delete fail or do nothing.
        {kApp + "del=", "setup.txt:2: warning: del= names no file"},
        {kApp + "del=*.log", "del= path \"*.log\" holds a wildcard"},
        {kApp + "del=logs\\?.txt", "holds a wildcard"},
        {kApp + "del=logs\\", "del= path \"logs\\\" ends in a separator: it names a folder"},
        {kApp + "del=logs/", "ends in a separator"},
        {kApp + "DEL=\\logs\\x.log", "del= path \"\\logs\\x.log\" starts with a separator"},
        {kApp + "del=/x.log", "starts with a separator"},
        {kApp + "icon=..\\evil.exe,Demo",
         "setup.txt:2: warning: icon= program \"..\\evil.exe\" has a \"..\" part: it names something outside the install directory"},
        {kApp + "icon=C:\\WINDOWS\\notepad.exe",
         "icon= program \"C:\\WINDOWS\\notepad.exe\" holds a drive or colon"},
        {kApp + "icon=demo.exe,..\\..\\Startup\\Demo",
         "icon= shortcut name \"..\\..\\Startup\\Demo\" has a \"..\" part: it names something outside the Start-menu folder"},
        {kApp + "icon=demo.exe ..\\x,Demo", ""},  // arguments are not a path
        {kApp + "icon=,Demo", "setup.txt:2: warning: icon= names no program"},
        {kApp + "icon= /s", "icon= names no program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.substr(0, 80));
        LintResult lenient = Lint(c.script);
        EXPECT_TRUE(lenient.ok);
        if (c.warning.empty()) {
            EXPECT_EQ(std::vector<std::string>{}, lenient.lines);
            continue;
        }
        // Stops the test on a mismatch, as lines[0] is read next. Exactly one line also shows that
        // one problem does not set off a second warning.
        ASSERT_EQ(1u, lenient.lines.size());
        EXPECT_NE(std::string::npos, lenient.lines[0].find(c.warning)) << lenient.lines[0];
        // The same script again, now strict: the warning alone turns the result false.
        EXPECT_FALSE(Lint(c.script, true).ok);
    }
}

TEST(LintScript, LineNumbersFollowEveryLineEnd)
{
    // CR LF, a lone LF and a lone CR each end one numbered line.
    struct Case {
        const char* eol;
        const char* expected;
    } cases[] = {
        {"\n", "setup.txt:4:"},
        {"\r", "setup.txt:4:"},
        {"\r\n", "setup.txt:4:"},
    };
    for (const Case& c : cases) {
        std::string script = std::string("appname=A") + c.eol + "title=T" + c.eol + c.eol +
                             "bad line" + c.eol + "icon=x.exe";
        LintResult r = Lint(script);
        ASSERT_EQ(1u, r.lines.size());
        // rfind with position 0 can match at the very start and nowhere else, so this tests for a
        // prefix.
        EXPECT_EQ(0u, r.lines[0].rfind(c.expected, 0)) << r.lines[0];
    }
    // A lone CR splits a line where an editor might not show it: the part
    // after the CR is what the installer sees as a line of its own.
    LintResult r = Lint("appname=A\ntitle=T\rnot a key\n");
    ASSERT_EQ(1u, r.lines.size());
    EXPECT_EQ(0u, r.lines[0].rfind("setup.txt:3: warning: not an entry", 0)) << r.lines[0];
}

TEST(LintScript, EveryProblemIsReported)
{
    // Two lines that are no entry, two paths that leave the folder and no appname= at all make
    // five warnings: one problem does not end the check.
    LintResult r = Lint("x\ny\ndel=..\\a\ndel=C:\\b\n", true);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(5u, r.lines.size());
    EXPECT_EQ(0u, r.lines[0].rfind("setup.txt:1:", 0));
    EXPECT_EQ(0u, r.lines[1].rfind("setup.txt:2:", 0));
    EXPECT_EQ(0u, r.lines[2].rfind("setup.txt:3:", 0));
    EXPECT_EQ(0u, r.lines[3].rfind("setup.txt:4:", 0));
    // Comes after the numbered warnings and has no line number, since it is about the script as a
    // whole.
    EXPECT_EQ("setup.txt: warning: no appname= line; the application will be called \"Unknown\"",
              r.lines[4]);
}

TEST(LintScript, EmptyScriptOnlyLacksTheName)
{
    // There is no line to complain of, so just the warning about the whole script is left, and
    // strict turns it into a failure.
    LintResult r = Lint("", true);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(1u, r.lines.size());
    EXPECT_NE(std::string::npos, r.lines[0].find("no appname="));
}

}  // namespace
