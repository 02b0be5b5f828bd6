/*
 * Builds minimal program headers in memory and checks the version read from them, then writes such
 * images to a temporary file to check the replacement decision. Both tests get their images from
 * one builder, which places each field by its own arithmetic rather than through the code under
 * test.
 */
#include "install/uninstaller_version.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

// The headers of a Windows program with image version major.minor.
std::vector<uint8_t> Program(uint16_t major, uint16_t minor, uint32_t pe = 0x80)
{
    // Zero-filled, which supplies the signature's two zero bytes and the upper half of e_lfanew;
    // `pe` must therefore stay below 0x10000.
    std::vector<uint8_t> bytes(pe + 24 + 48 > 512 ? pe + 24 + 48 : 512);
    bytes[0] = 'M', bytes[1] = 'Z';
    bytes[0x3C] = uint8_t(pe), bytes[0x3D] = uint8_t(pe >> 8);
    bytes[pe] = 'P', bytes[pe + 1] = 'E';
    const uint32_t at = pe + 24 + 44;
    bytes[at] = uint8_t(major), bytes[at + 1] = uint8_t(major >> 8);
    bytes[at + 2] = uint8_t(minor), bytes[at + 3] = uint8_t(minor >> 8);
    return bytes;
}

TEST(UninstallerVersion, TheImageVersionOfAProgramOrZero)
{
    EXPECT_EQ(0x00020001u, ProgramImageVersion(Program(2, 1).data(), 512));
    EXPECT_EQ(0u, ProgramImageVersion(Program(0, 0).data(), 512));
    std::vector<uint8_t> bytes = Program(3, 0);
    // The version field occupies bytes 196 to 199, so 199 bytes lack just its last one.
    EXPECT_EQ(0u, ProgramImageVersion(bytes.data(), 0x80 + 24 + 44 + 3)) << "header cut short";
    bytes[0x81] = 'X';
    EXPECT_EQ(0u, ProgramImageVersion(bytes.data(), 512)) << "no PE signature";
    bytes = Program(3, 0, 0x1F0);
    EXPECT_EQ(0u, ProgramImageVersion(bytes.data(), 512)) << "headers past the end";
    EXPECT_EQ(0x00030000u, ProgramImageVersion(bytes.data(), uint32_t(bytes.size())));
    // With pe = 0xFFFFFFFF the version's offset wraps to 67, which lies inside the buffer, so only
    // the checks on `pe` itself can reject it.
    bytes[0x3C] = 0xFF, bytes[0x3D] = 0xFF, bytes[0x3E] = 0xFF, bytes[0x3F] = 0xFF;
    EXPECT_EQ(0u, ProgramImageVersion(bytes.data(), 512)) << "e_lfanew wraps";
    EXPECT_EQ(0u, ProgramImageVersion(reinterpret_cast<const uint8_t*>("MZ"), 2));
}

TEST(UninstallerVersion, NeverReplacesANewerOne)
{
    const std::string path = ::testing::TempDir() + "tevo_installed_uninstaller.exe";
    // A failed ASSERT below returns before the final remove, so an earlier run may have left the
    // file.
    remove(path.c_str());
    const std::vector<uint8_t> ours = Program(2, 0);
    EXPECT_TRUE(MayReplaceUninstaller(path.c_str(), ours.data(), 512)) << "none there";
    struct Case {
        std::vector<uint8_t> installed;
        bool replace;
    } cases[] = {
        {Program(0, 0), true},  // from before versions were set
        {Program(2, 0), true},
        {Program(1, 9), true},
        {Program(2, 1), false},
        {Program(3, 0), false},
        {std::vector<uint8_t>(100, 'x'), true},  // no program at all
    };
    for (const Case& c : cases) {
        // "wb" truncates, so the 100-byte case keeps nothing of the 512-byte program before it.
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fwrite(c.installed.data(), 1, c.installed.size(), f);
        fclose(f);
        EXPECT_EQ(c.replace, MayReplaceUninstaller(path.c_str(), ours.data(), 512))
            << ProgramImageVersion(c.installed.data(), uint32_t(c.installed.size()));
    }
    remove(path.c_str());
}

}  // namespace
