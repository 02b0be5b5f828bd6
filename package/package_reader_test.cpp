/*
 * Checks how PackageReader opens, reads and closes a package held in memory. Each package is an
 * 8-byte header followed by scrambled bytes, so offsets start at 8 and plain byte i lies at offset
 * i + 8. The tests cover the bounds of Read, the tie between a byte's offset and its key, and what
 * a failed or repeated open leaves behind. Reading from a source is not exercised here.
 */
#include "package/package_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/util/package_bytes_test_util.h"

namespace {

using testpkg::Bytes;

// A package whose plain stream is `plain` (any bytes; the reader does not
// interpret them).
Bytes PackageOf(const Bytes& plain, uint32_t seed = 4242)
{
    return testpkg::ScramblePackage(plain, seed);
}

Bytes Counting(size_t n)
{
    // The step of 7 is odd, so the values repeat only after 256 bytes, and a byte read from a
    // slightly wrong place shows up as a difference.
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (uint8_t)(i * 7 + 1);
    return b;
}

TEST(PackageReader, StartsClosedAndEveryReadFails)
{
    PackageReader reader;
    EXPECT_EQ(nullptr, reader.bytes);
    EXPECT_EQ(0u, reader.size);
    EXPECT_EQ(0u, reader.offset);
    uint8_t b;
    EXPECT_FALSE(reader.Read(&b, 1));
    // A closed reader refuses even an empty read, whereas an open one at its end accepts it, as
    // the next test shows.
    EXPECT_FALSE(reader.Read(&b, 0));
}

TEST(PackageReader, HeaderOnlyPackageOpensAndOnlyEmptyReadsSucceed)
{
    Bytes pkg = PackageOf({});
    ASSERT_EQ(8u, pkg.size());
    PackageReader reader;
    ASSERT_TRUE(reader.OpenMemory(pkg.data(), (uint32_t)pkg.size()));
    EXPECT_EQ(8u, reader.offset);
    uint8_t b[4];
    EXPECT_FALSE(reader.Read(b, 1));
    EXPECT_TRUE(reader.Read(b, 0));
    EXPECT_EQ(8u, reader.offset);
}

TEST(PackageReader, ReadEndingAtSizeSucceedsAndTheNextFailsInPlace)
{
    Bytes plain = Counting(10);
    Bytes pkg = PackageOf(plain);
    PackageReader reader;
    ASSERT_TRUE(reader.OpenMemory(pkg.data(), (uint32_t)pkg.size()));
    Bytes got(10);
    ASSERT_TRUE(reader.Read(got.data(), 10));
    EXPECT_EQ(plain, got);
    // Ten bytes after the header put the offset at 18, which is the size. It may reach the size
    // but not pass it.
    EXPECT_EQ(pkg.size(), reader.offset);
    uint8_t b = 0xEE;
    EXPECT_FALSE(reader.Read(&b, 1));
    EXPECT_EQ(0xEE, b) << "a failed read copies nothing";
    EXPECT_EQ(pkg.size(), reader.offset);
    EXPECT_TRUE(reader.Read(&b, 0));
}

TEST(PackageReader, ReadPastTheEndFailsWithoutWrapAround)
{
    Bytes pkg = PackageOf(Counting(16));
    PackageReader reader;
    ASSERT_TRUE(reader.OpenMemory(pkg.data(), (uint32_t)pkg.size()));
    uint8_t b[4];
    ASSERT_TRUE(reader.Read(b, 4));
    // The offset is 12 and 12 bytes are left. Added in 32 bits, 12 + 0xFFFFFFFF gives 11 and 12 +
    // 0xFFFFFFF8 gives 4, both below the size of 24, so Read compares n with size - offset
    // instead.
    EXPECT_FALSE(reader.Read(b, 0xFFFFFFFFu)) << "offset + n must not wrap";
    EXPECT_FALSE(reader.Read(b, 0xFFFFFFF8u));
    EXPECT_EQ(12u, reader.offset);
}

TEST(PackageReader, SplittingReadsAnywhereGivesTheSameBytes)
{
    Bytes plain = Counting(300);
    Bytes pkg = PackageOf(plain);
    // Each list adds up to 300. The odd lengths make reads start and end inside a 4-byte key word,
    // which works only if the key follows the package offset and not the start of the read.
    const std::vector<std::vector<uint32_t>> splits = {
        std::vector<uint32_t>(300, 1),
        {3, 5, 7, 1, 2, 9, 11, 13, 249},
        {2, 2, 2, 6, 288},
        {300},
    };
    for (const auto& pieces : splits) {
        PackageReader reader;
        ASSERT_TRUE(reader.OpenMemory(pkg.data(), (uint32_t)pkg.size()));
        Bytes got;
        for (uint32_t n : pieces) {
            Bytes piece(n);
            ASSERT_TRUE(reader.Read(piece.data(), n));
            got.insert(got.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(plain, got) << "split into " << pieces.size() << " pieces";
    }
}

TEST(PackageReader, BytesAreXoredWithTheirOffsetsKeyByte)
{
    // A stored package of zeros reads back as the key bytes themselves.
    Bytes pkg(300, 0);
    memcpy(pkg.data(), "tEvo", 4);
    // The other three seed bytes are zero, so the little-endian seed word is 0x11.
    pkg[4] = 0x11;
    PackageReader reader;
    ASSERT_TRUE(reader.OpenMemory(pkg.data(), (uint32_t)pkg.size()));
    // The 300 bytes less the header. A byte's index in this buffer is its package offset minus 8.
    Bytes got(292);
    ASSERT_TRUE(reader.Read(got.data(), 292));
    EXPECT_EQ((uint8_t)reader.table.words[4], got[0]) << "offset 8";
    EXPECT_EQ((uint8_t)(reader.table.words[4] >> 8), got[1]) << "offset 9";
    EXPECT_EQ((uint8_t)reader.table.words[0], got[256 - 8]) << "offset 256";
    EXPECT_EQ((uint8_t)reader.table.words[129], got[260 - 8]) << "offset 260";
    KeystreamTable expected;
    expected.Build(0x11);
    EXPECT_EQ(expected.words[4], reader.table.words[4]) << "seed is the word at offset 4";
}

TEST(PackageReader, WrongMagicOrShortSourceFailsAndDetaches)
{
    Bytes good = PackageOf(Counting(8));
    struct Case {
        const char* name;
        Bytes source;
    };
    std::vector<Case> cases = {
        {"wrong magic", Bytes{'t', 'E', 'V', 'o', 0, 0, 0, 0, 1, 2}},
        {"reversed magic", Bytes{'o', 'v', 'E', 't', 0, 0, 0, 0}},
        {"empty", Bytes{}},
        {"magic only", Bytes{'t', 'E', 'v', 'o'}},
        {"seven bytes", Bytes{'t', 'E', 'v', 'o', 1, 2, 3}},
    };
    for (const Case& c : cases) {
        PackageReader reader;
        testpkg::ExactCopy exact(c.source);
        EXPECT_FALSE(reader.OpenMemory(exact.bytes, exact.size)) << c.name;
        EXPECT_EQ(nullptr, reader.bytes) << c.name;
        // The size and offset are set before the header is checked, and Close does not clear them,
        // so they say nothing about whether the reader is open.
        EXPECT_EQ(c.source.size(), reader.size) << c.name;
        EXPECT_EQ(8u, reader.offset) << c.name;
        uint8_t b;
        EXPECT_FALSE(reader.Read(&b, 0)) << c.name;
        EXPECT_FALSE(reader.Read(&b, 1)) << c.name;
        // A failed open leaves the reader closed, so the same object can open a good package next.
        EXPECT_TRUE(reader.OpenMemory(good.data(), (uint32_t)good.size())) << c.name;
    }
    PackageReader reader;
    EXPECT_FALSE(reader.OpenMemory(nullptr, 100)) << "no source at all";
}

TEST(PackageReader, OpenWhileOpenFailsAndChangesNothing)
{
    // The two packages differ in seed, length and address, so a second open that changed the
    // reader would show in one of the checks below.
    Bytes first = PackageOf(Counting(20), 1);
    Bytes second = PackageOf(Counting(40), 2);
    PackageReader reader;
    ASSERT_TRUE(reader.OpenMemory(first.data(), (uint32_t)first.size()));
    uint8_t b[5];
    ASSERT_TRUE(reader.Read(b, 5));
    uint32_t word0 = reader.table.words[0];
    EXPECT_FALSE(reader.OpenMemory(second.data(), (uint32_t)second.size()));
    EXPECT_EQ(first.data(), reader.bytes);
    EXPECT_EQ(first.size(), reader.size);
    // The header's 8 bytes plus the 5 read before the refused open.
    EXPECT_EQ(13u, reader.offset);
    EXPECT_EQ(word0, reader.table.words[0]);
}

TEST(PackageReader, CloseDetachesAndAllowsReopening)
{
    Bytes pkg = PackageOf(Counting(12));
    PackageReader reader;
    ASSERT_TRUE(reader.OpenMemory(pkg.data(), (uint32_t)pkg.size()));
    reader.Close();
    EXPECT_EQ(nullptr, reader.bytes);
    uint8_t b[12];
    EXPECT_FALSE(reader.Read(b, 1));
    ASSERT_TRUE(reader.OpenMemory(pkg.data(), (uint32_t)pkg.size()));
    // Close leaves the offset alone, and it is the new open that sets it back to the first byte
    // after the header.
    EXPECT_EQ(8u, reader.offset);
    ASSERT_TRUE(reader.Read(b, 12));
    EXPECT_EQ(Counting(12), Bytes(b, b + 12));
}

}  // namespace
