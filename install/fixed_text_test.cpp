/*
 * Runs the text builder and its copy and join helpers on fields of at most 8 bytes placed between
 * guard bytes, so the result, the returned flag and stray writes can be checked together. The
 * first table puts the same parts through both policies, showing where a cut text and a refused
 * one differ.
 */
#include "install/fixed_text.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// A field with guard bytes on both sides, to see any write outside it.
struct GuardedField {
    char bytes[2 + 8 + 2];
    // The fill covers the field too, so the zero-capacity test can tell that even its first byte
    // was left alone.
    GuardedField() { memset(bytes, '#', sizeof bytes); }
    char* field() { return bytes + 2; }
    bool GuardsIntact() const
    {
        return bytes[0] == '#' && bytes[1] == '#' && bytes[10] == '#' && bytes[11] == '#';
    }
};

TEST(FixedText, PartsAppendedUnderEachPolicy)
{
    // An 8-byte field holds 7 bytes of text.
    struct Case {
        std::vector<const char*> parts;
        TextOverflow policy;
        bool fits;
        const char* result;
    };
    // The last case appends an empty part to a full field: 0 bytes into a room of 0 is no
    // overflow, so the text stays whole even under TEXT_REFUSE.
    const Case cases[] = {
        {{}, TEXT_CUT_TO_FIT, true, ""},
        {{"abc", "defg"}, TEXT_CUT_TO_FIT, true, "abcdefg"},
        {{"abc", "defg"}, TEXT_REFUSE, true, "abcdefg"},
        {{"abc", "defgh"}, TEXT_CUT_TO_FIT, false, "abcdefg"},
        {{"abc", "defgh"}, TEXT_REFUSE, false, ""},
        // After a part that did not fit, nothing more is added.
        {{"a much longer text", "x"}, TEXT_CUT_TO_FIT, false, "a much "},
        {{"a much longer text", "x"}, TEXT_REFUSE, false, ""},
        {{"abcdefg", ""}, TEXT_REFUSE, true, "abcdefg"},
    };
    for (const Case& c : cases) {
        GuardedField f;
        FixedText text(f.field(), 8, c.policy);
        std::string trace;
        for (const char* part : c.parts) {
            text.Append(part);
            trace += std::string(part) + "|";
        }
        SCOPED_TRACE(trace + (c.policy == TEXT_REFUSE ? " refuse" : " cut"));
        EXPECT_EQ(c.fits, text.Fits());
        EXPECT_STREQ(c.result, f.field());
        // The length counts the bytes kept: 7 for "abc" and "defgh" when cut, 0 when refused.
        EXPECT_EQ(strlen(c.result), text.length);
        EXPECT_TRUE(f.GuardsIntact());
    }
}

TEST(FixedText, ZeroCapacityIsNeverWritten)
{
    GuardedField f;
    // Even an empty text fails here, since there is no byte for its terminator; the constructor
    // sets overflow at once and later appends return early.
    EXPECT_FALSE(FixedText(f.field(), 0, TEXT_CUT_TO_FIT).Append("").Fits());
    EXPECT_FALSE(CopyText(f.field(), 0, "a"));
    EXPECT_FALSE(JoinPath(f.field(), 0, "a", "b"));
    EXPECT_EQ('#', f.field()[0]);
    EXPECT_TRUE(f.GuardsIntact());
}

TEST(FixedText, PartNeedsNoTerminator)
{
    GuardedField f;
    const char source[4] = {'a', 'b', 'c', 'd'};
    EXPECT_TRUE(CopyTextPart(f.field(), 8, source, 3));
    EXPECT_STREQ("abc", f.field());
    // Size 3 leaves 2 bytes for text beside the terminator, so "abcd" becomes "ab".
    EXPECT_FALSE(CopyTextPart(f.field(), 3, source, 4));
    EXPECT_STREQ("ab", f.field());
    EXPECT_TRUE(f.GuardsIntact());
}

TEST(FixedText, CopyIsCutAndJoinIsRefused)
{
    struct Case {
        const char* first;
        const char* second;
        bool joined;
        const char* join;
        const char* copy;  // CopyText of first
    };
    // Seven bytes is the limit: "C:\x", a backslash and "ab" make exactly 7, while "abc" makes 8
    // and empties the field.
    const Case cases[] = {
        {"C:", "ab", true, "C:\\ab", "C:"},
        {"C:\\x", "ab", true, "C:\\x\\ab", "C:\\x"},
        // No normalising: a trailing backslash gives a doubled one.
        {"D:\\", "x", true, "D:\\\\x", "D:\\"},
        {"C:\\x", "abc", false, "", "C:\\x"},
        {"12345678", "", false, "", "1234567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " + " + c.second);
        GuardedField join;
        EXPECT_EQ(c.joined, JoinPath(join.field(), 8, c.first, c.second));
        EXPECT_STREQ(c.join, join.field());
        GuardedField copy;
        EXPECT_EQ(strlen(c.first) < 8, CopyText(copy.field(), 8, c.first));
        EXPECT_STREQ(c.copy, copy.field());
        EXPECT_TRUE(join.GuardsIntact() && copy.GuardsIntact());
    }
}

}  // namespace
