#include "install/fixed_text.h"

#include <gtest/gtest.h>
#include <string.h>

namespace {

// A field with guard bytes on both sides, to see any write outside it.
struct GuardedField {
    char bytes[2 + 8 + 2];
    GuardedField() { memset(bytes, '#', sizeof bytes); }
    char* field() { return bytes + 2; }
    bool GuardsIntact() const {
        return bytes[0] == '#' && bytes[1] == '#' && bytes[10] == '#' && bytes[11] == '#';
    }
};

TEST(TextField, CopyFitsUpToSizeMinusOne)
{
    struct Case { const char* src; bool fits; const char* result; };
    const Case cases[] = {
        {"", true, ""},
        {"abc", true, "abc"},
        {"1234567", true, "1234567"},
        {"12345678", false, "1234567"},
        {"a much longer text", false, "a much "},
    };
    for (const Case& c : cases) {
        GuardedField f;
        EXPECT_EQ(CopyText(f.field(), 8, c.src), c.fits) << c.src;
        EXPECT_STREQ(f.field(), c.result) << c.src;
        EXPECT_TRUE(f.GuardsIntact()) << c.src;
    }
}

TEST(TextField, AppendKeepsWithinField)
{
    GuardedField f;
    ASSERT_TRUE(CopyText(f.field(), 8, "abc"));
    EXPECT_TRUE(AppendText(f.field(), 8, "defg"));
    EXPECT_STREQ(f.field(), "abcdefg");
    EXPECT_FALSE(AppendText(f.field(), 8, "h"));
    EXPECT_STREQ(f.field(), "abcdefg");
    EXPECT_TRUE(f.GuardsIntact());
}

TEST(TextField, AppendToUnterminatedFieldTerminatesIt)
{
    GuardedField f;
    memset(f.field(), 'x', 8);
    EXPECT_FALSE(AppendText(f.field(), 8, "y"));
    EXPECT_STREQ(f.field(), "xxxxxxx");
    EXPECT_TRUE(f.GuardsIntact());
}

TEST(TextField, CopyPartNeedsNoTerminatorInSource)
{
    GuardedField f;
    const char source[4] = {'a', 'b', 'c', 'd'};
    EXPECT_TRUE(CopyTextPart(f.field(), 8, source, 3));
    EXPECT_STREQ(f.field(), "abc");
    EXPECT_FALSE(CopyTextPart(f.field(), 3, source, 4));
    EXPECT_STREQ(f.field(), "ab");
    EXPECT_FALSE(CopyTextPart(f.field(), 0, source, 1));
    EXPECT_TRUE(f.GuardsIntact());
}

}  // namespace
