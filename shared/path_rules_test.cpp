/*
 * Checks that paths and registry keys are either reduced to one plain form or refused, and that
 * the comparisons and splits made on plain forms come out right. Most tests run a table of inputs
 * with expected results and attach the input to a failure, so a bad row names itself while the
 * others still run. Paths to normalize go through a helper that turns a refusal into a marker
 * text, which lets accepted and refused inputs share a table. Cases that depend on two-byte
 * characters pass a Shift-JIS lead-byte table; the others pass null for a one-byte code page.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "shared/path_rules.h"

namespace {

// Shift-JIS: lead bytes 0x81-0x9F and 0xE0-0xFC; a trail byte may be 0x5C,
// the backslash ("\x95\x5C" is one character).
struct ShiftJis {
    bool lead[256] = {};
    ShiftJis()
    {
        // Bytes 0xA0 to 0xDF fall between the two ranges and get false; those outside the loop
        // keep the false they were initialised with.
        for (int c = 0x81; c <= 0xFC; ++c)
            lead[c] = c <= 0x9F || c >= 0xE0;
    }
};
const ShiftJis kShiftJis;

// The plain form of `path`, or "<refused>", which no plain path can equal. `size` is the room
// NormalizePath is told it has, so it must not exceed the local buffer's 1024 bytes.
std::string Normal(const std::string& path, LeadByteTable lead = nullptr,
                   uint32_t size = PATH_CAPACITY)
{
    char out[1024];
    // A non-zero fill, so that a refusal which leaves the buffer untouched shows up instead of
    // passing for an empty result.
    memset(out, '#', sizeof out);
    bool ok = NormalizePath(path.data(), (uint32_t)path.size(), out, size, lead);
    // Success and a non-empty result must go together, whatever the calling test is about.
    EXPECT_EQ(ok, out[0] != 0) << path;
    return ok ? std::string(out) : "<refused>";
}

TEST(NormalizePath, ResolvesDotsDoubledSeparatorsAndTrailingDots)
{
    const struct {
        const char* path;
        // Null when the path must be refused.
        const char* plain;
    } cases[] = {
        {"C:\\Program Files\\tEvo\\Demo", "C:\\Program Files\\tEvo\\Demo"},
        {"C:\\Program Files\\tEvo\\Demo\\", "C:\\Program Files\\tEvo\\Demo"},
        {"D:\\\\uninstall.inf", "D:\\uninstall.inf"},  // install dir typed "D:\"
        {"C:\\Apps\\Demo\\\\data\\a.dat", "C:\\Apps\\Demo\\data\\a.dat"},
        {"c:/apps/demo/./data//a.dat", "c:\\apps\\demo\\data\\a.dat"},
        {"C:\\Apps\\Demo\\..\\Other\\x", "C:\\Apps\\Other\\x"},
        {"C:\\Apps\\Demo. .\\x.txt. ", "C:\\Apps\\Demo\\x.txt"},  // Windows drops them too
        {"C:\\", "C:\\"},
        {"C:\\a\\..", "C:\\"},
        {"\\\\server\\share\\tEvo\\..\\x", "\\\\server\\share\\x"},
        {"C:\\. a\\b", "C:\\. a\\b"},
        // refused
        {"Program Files\\tEvo", nullptr},    // relative
        {"\\Program Files\\tEvo", nullptr},  // relative to the current drive
        {"C:Program Files", nullptr},        // relative to the drive's current folder
        {"C:", nullptr},
        {"C:\\..\\Windows\\win.ini", nullptr},  // climbs above the root
        {"C:\\a\\..\\..\\Windows", nullptr},
        {"\\\\server\\share\\..\\other\\x", nullptr},
        {"\\\\server", nullptr},
        {"\\\\?\\C:\\Windows\\win.ini", nullptr},  // device paths
        {"\\\\.\\C:\\Windows\\win.ini", nullptr},
        {"C:\\a\\...\\b", nullptr},  // made only of dots
        {"C:\\a\\. .\\b", nullptr},
        {"C:\\a\\b.txt:stream", nullptr},
        {"C:\\a\\*.txt", nullptr},
        {"C:\\a\\b?", nullptr},
        {"C:\\a\\\tb", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.plain ? c.plain : "<refused>", Normal(c.path)) << c.path;
    // The length is given because the text holds a zero byte; built from the literal alone, the
    // string would end after "C:\a".
    EXPECT_EQ("<refused>", Normal(std::string("C:\\a\0\\..\\..\\b", 12)));
}

TEST(NormalizePath, NeverCutsALongPath)
{
    // 3 + 256 = 259 characters, which with the terminator fill the 260 bytes exactly.
    std::string path = "C:\\" + std::string(256, 'a');
    EXPECT_EQ(PATH_CAPACITY - 1, Normal(path).size());
    // One character more needs 261 bytes.
    EXPECT_EQ("<refused>", Normal(path + "b"));
    // Longer as written, but short enough once resolved.
    EXPECT_EQ("C:\\x", Normal("C:\\" + std::string(300, 'b') + "\\..\\x"));
    // "C:\abc" alone would fit in 8 bytes, but the whole path needs 11, so nothing may be
    // returned.
    EXPECT_EQ("<refused>", Normal("C:\\abc\\def", nullptr, 8));
}

TEST(NormalizePath, TakesATrailByteThatLooksLikeABackslashAsPartOfItsCharacter)
{
    // "C:\<hyou>\..\x": with Shift-JIS the ".." takes away the whole name.
    const std::string name = "\x95\\";
    EXPECT_EQ("C:\\x", Normal("C:\\" + name + "\\..\\x", kShiftJis.lead));
    // Both bytes of the name must survive, the second not dropped as a doubled separator.
    EXPECT_EQ("C:\\" + name + "\\x", Normal("C:\\" + name + "\\x", kShiftJis.lead));
    // Read byte by byte, the same text would be a folder "\x95" and an empty part.
    EXPECT_EQ("C:\\\x95\\x", Normal("C:\\" + name + "\\x"));
    // A lead byte without its trail byte is no path.
    EXPECT_EQ("<refused>", Normal("C:\\a\x95", kShiftJis.lead));
}

TEST(PathIsInside, ComparesWholePartsWithoutCase)
{
    // "Demo2" begins with the folder's text but is another part, so matching a prefix is not
    // enough. "D:\" already ends in a separator, so no further one may be demanded after it.
    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"C:\\Program Files\\tEvo\\Demo\\readme.txt", "C:\\Program Files\\tEvo\\Demo", true},
        {"c:\\program files\\TEVO\\demo\\readme.txt", "C:\\Program Files\\tEvo\\Demo", true},
        {"C:\\Program Files\\tEvo\\Demo", "C:\\Program Files\\tEvo\\Demo", true},
        {"C:\\Program Files\\tEvo\\Demo2\\x", "C:\\Program Files\\tEvo\\Demo", false},
        {"C:\\Program Files\\tEvo", "C:\\Program Files\\tEvo\\Demo", false},
        {"C:\\windows\\win.ini", "C:\\Program Files\\tEvo\\Demo", false},
        {"D:\\x", "D:\\", true},
        {"D:\\", "D:\\", true},
        {"E:\\x", "D:\\", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, PathIsInside(c.path, c.folder, nullptr))
            << c.path << " in " << c.folder;
    // Letters in a trail byte are not folded: these are two different names.
    EXPECT_FALSE(PathIsInside("C:\\\x83"
                              "A\\x",
                              "C:\\\x83"
                              "a",
                              kShiftJis.lead));
    // With the same trail byte the match holds, so the refusal above comes from the letter's case
    // alone. The literals are split after \x83 because the letter is a hex digit and would be read
    // into the escape.
    EXPECT_TRUE(PathIsInside("C:\\\x83"
                             "A\\x",
                             "C:\\\x83"
                             "A",
                             kShiftJis.lead));
}

TEST(ParentLength, EndsAtTheLastSeparatorAndKeepsADrivesBackslash)
{
    // The separator is left out of the length, 6 for "C:\a\b", but counted for a drive root, 3 for
    // "C:\" itself.
    const struct {
        const char* path;
        const char* parent;
    } cases[] = {
        {"C:\\a\\b\\uninstall.inf", "C:\\a\\b"},
        {"C:\\uninstall.inf", "C:\\"},
        {"\\\\server\\share\\uninstall.inf", "\\\\server\\share"},
        {"Software\\Microsoft\\x", "Software\\Microsoft"},
        {"C:\\", ""},
        {"name", ""},
    };
    // A length of 0 makes an empty string, which stands for a path with no folder part.
    for (const auto& c : cases)
        EXPECT_EQ(c.parent, std::string(c.path, ParentLength(c.path, nullptr))) << c.path;
}

TEST(NormalizeKeyPath, DropsDoubledBackslashesAndRefusesDotParts)
{
    const struct {
        const char* key;
        // Null when the key must be refused.
        const char* plain;
    } cases[] = {
        {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo 1.0",
         "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo 1.0"},
        {"\\Software\\\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\My\\App\\",
         "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\My\\App"},
        {"Software\\a/b. ", "Software\\a/b. "},  // a key name may hold these
        {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\..\\Run", nullptr},
        {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\.", nullptr},
        {"Software\\a\tb", nullptr},
        {"\\\\", nullptr},
    };
    for (const auto& c : cases) {
        char out[KEY_PATH_CAPACITY];
        bool ok = NormalizeKeyPath(c.key, (uint32_t)strlen(c.key), out, sizeof out, nullptr);
        // The buffer is not filled beforehand, so it is read only after success.
        EXPECT_EQ(c.plain ? c.plain : "<refused>", ok ? std::string(out) : "<refused>") << c.key;
    }
}

TEST(TitleOfUninstallKey, IsThePartBelowTheUninstallKey)
{
    // The title is all the text below the key, so "My\App" keeps its backslash. "UninstallX"
    // checks that the key's last part has to match as a whole.
    const struct {
        const char* key;
        const char* title;
    } cases[] = {
        {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo 1.0", "Demo 1.0"},
        {"SOFTWARE\\microsoft\\windows\\currentversion\\uninstall\\My\\App", "My\\App"},
        {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", nullptr},
        {"Software\\Microsoft\\Windows\\CurrentVersion\\UninstallX\\Demo", nullptr},
        {"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Demo", nullptr},
        {"System\\CurrentControlSet", nullptr},
    };
    for (const auto& c : cases) {
        const char* title = TitleOfUninstallKey(c.key, nullptr);
        // One side is made a std::string so that the texts are compared; two plain pointers would
        // be compared by address.
        EXPECT_EQ(std::string(c.title ? c.title : "<none>"), title ? title : "<none>") << c.key;
    }
}

}  // namespace
