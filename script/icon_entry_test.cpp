/*
 * Runs a table of icon values through SplitIconEntry and compares the pieces cut out by the
 * returned offsets with the expected text.
 */
#include "script/icon_entry.h"

#include <gtest/gtest.h>

#include <string>

TEST(SplitIconEntry, TargetEndsAtTheFirstCommaAndTheProgramAtTheTargetsFirstBlank)
{
    struct Case {
        std::string value;
        std::string program, target;
        bool hasName;
        std::string name;
    } cases[] = {
        {"app.exe", "app.exe", "app.exe", false, "app.exe"},
        {"app.exe,My App", "app.exe", "app.exe", true, "My App"},
        {"app.exe /x y,Name", "app.exe", "app.exe /x y", true, "Name"},
        {"app.exe /x", "app.exe", "app.exe /x", false, "app.exe /x"},
        {"a.exe,N, with, commas", "a.exe", "a.exe", true, "N, with, commas"},
        {"bin\\a b.exe,N", "bin\\a", "bin\\a b.exe", true, "N"},  // the first blank ends it
        {",Name", "", "", true, "Name"},
        {" x", "", " x", false, " x"},
        {"app.exe,", "app.exe", "app.exe", true, ""},
        {"", "", "", false, ""},
    };
    for (const Case& c : cases) {
        const IconEntry e = SplitIconEntry(c.value.data(), uint32_t(c.value.size()));
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
        // value tells which row failed.
        EXPECT_EQ(c.program, c.value.substr(0, e.programLength)) << c.value;
        EXPECT_EQ(c.target, c.value.substr(0, e.targetLength)) << c.value;
        EXPECT_EQ(c.hasName, e.hasName) << c.value;
        // For "app.exe," nameStart is 8, the value's size: substr accepts that and gives an empty
        // string, but would throw for a larger start.
        EXPECT_EQ(c.name, c.value.substr(e.nameStart, e.nameLength)) << c.value;
    }
}
