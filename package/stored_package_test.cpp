/*
 * Loads two embedded second-format packages through the full acceptance check, finds tool.exe
 * among the root's children by its path node, and compares its expanded bytes with a known size,
 * byte and checksum.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "package/crc32c.h"
#include "package/file_entry.h"
#include "package/package_acceptance.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "tests/util/stored_filtered_package_test_util.h"
#include "tests/util/stored_format2_package_test_util.h"

namespace {

// Packages made by earlier builders load and install the same bytes: their
// checksum holds, and the program's data is the program.
TEST(StoredPackage, SecondFormatPackagesOfEarlierBuildersStillLoad)
{
    struct Case {
        const char* what;
        const uint8_t* bytes;
        uint32_t length;
    };
    const Case cases[] = {
        {"before code ranges", kStoredFormat2Package, kStoredFormat2Package_len},
        {"with code ranges, before the window", kStoredFilteredPackage, kStoredFilteredPackage_len},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own reader and tree, so nothing loaded for one package can help the
        // next.
        PackageReader reader;
        PackageNode root;
        ASSERT_EQ(LoadAndJudgePackage(reader, root, c.bytes, c.length, nullptr), PACKAGE_ACCEPTED);
        const PackageNode* program = nullptr;
        for (uint32_t i = 0; i < root.childCount; ++i) {
            const PackageNode* file = root.ChildAt(i);
            const PackageNode* path = file ? file->FirstChild(NODE_FILE) : nullptr;
            // The 9 bytes are the eight characters of the name and its terminating zero; comparing
            // the size first keeps memcmp inside the node's data.
            if (path && path->Size() == 9 && memcmp(path->Data(), "tool.exe", 9) == 0)
                program = file;
        }
        ASSERT_NE(program, nullptr);
        // Fatal on a mismatch, because the next check reads offset 0x400 (1024), which 1536 bytes
        // are enough to hold.
        ASSERT_EQ(program->Size(), 1536u);
        EXPECT_EQ(program->Data()[0x400], 0xE8);
        // CRC-32C of the tool.exe that was packed.
        EXPECT_EQ(UpdateCrc32c(CRC32C_START, program->Data(), program->Size()) ^ CRC32C_START,
                  0xFB51DB4Fu);
    }
}

}  // namespace
