/*
 * Checks FindProgramCode on small PE images built in memory for x86 and x64. The expected ranges
 * are read straight from the image's section table, apart from the parser that the tested function
 * uses. The later tests patch or cut the image bytes to reach damaged headers, a foreign machine
 * and overlapping sections.
 */
#include "builder/pack/program_code.h"

#include <gtest/gtest.h>

#include "tests/util/pe_image_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;
using pe_test::MakeTestImage;
using pe_test::SeededBytes;
using pe_test::TestSection;

const uint32_t kCode = 0x60000020, kData = 0xC0000040, kReadOnly = 0x40000040;

// Sections 0 and 2 should be found and 1 and 3 skipped, so a wanted section follows an unwanted
// one. Tests refer to them by these indexes.
Bytes Image(bool is64)
{
    pe_test::TestImageOptions options;
    options.is64 = is64;
    return MakeTestImage(
        {TestSection{".text", SeededBytes(0x900, 1), kCode},
         TestSection{".rdata", SeededBytes(0x300, 2), kReadOnly},
         TestSection{".init", SeededBytes(0x200, 3), 0x20000040},  // executable only
         TestSection{".data", SeededBytes(0x100, 4), kData}},
        options);
}

// Where the section table of the image says a section's bytes are.
CodeRange RawBytesOf(const Bytes& image, int section)
{
    const uint32_t pe = image[0x3C] | image[0x3D] << 8;
    // The section table follows the 4-byte signature, the 20-byte file header and the optional
    // header, whose size is the 16-bit field at pe + 20. Each section header takes 40 bytes.
    const uint32_t table = pe + 24 + (image[pe + 20] | image[pe + 21] << 8) + 40 * section;
    auto field = [&](uint32_t at) {
        return uint32_t(image[at]) | image[at + 1] << 8 | image[at + 2] << 16 |
               uint32_t(image[at + 3]) << 24;
    };
    // Offset 20 in a section header is the file position of its data, offset 16 the size there.
    return CodeRange{field(table + 20), field(table + 16)};
}

TEST(ProgramCode, CodeSectionsOfX86AndX64Images)
{
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "x64" : "x86");
        const Bytes image = Image(is64);
        const ProgramCode code = FindProgramCode(image);
        EXPECT_EQ(code.filter, is64 ? CODE_FILTER_X64 : CODE_FILTER_X86);
        const std::vector<CodeRange>& ranges = code.ranges;
        ASSERT_EQ(ranges.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const CodeRange expected = RawBytesOf(image, i == 0 ? 0 : 2);
            EXPECT_EQ(ranges[i].start, expected.start);
            EXPECT_EQ(ranges[i].length, expected.length);
        }
    }
}

TEST(ProgramCode, NoneWhereTheHeadersDoNotSayCode)
{
    const Bytes image = Image(true);
    const uint32_t pe = image[0x3C] | image[0x3D] << 8;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Works on a copy, so each case differs from the valid x64 image by one change only.
    auto changed = [&](uint32_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = image;
        std::copy(bytes.begin(), bytes.end(), b.begin() + at);
        return b;
    };
    const Case cases[] = {
        {"not a program", SeededBytes(5000, 9)},
        {"too short for a header", Bytes{'M', 'Z', 0, 0}},
        {"an ARM64 program", changed(pe + 4, {0x64, 0xAA})},
        {"header offset past the end", changed(0x3C, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"no PE signature", changed(pe, {'P', 'X'})},
        {"cut inside the section table", Bytes(image.begin(), image.begin() + pe + 24 + 240 + 20)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(FindProgramCode(c.bytes).ranges.empty()) << c.what;
}

TEST(ProgramCode, EachByteOnceAndNoneOfACutFile)
{
    Bytes image = Image(false);
    const CodeRange text = RawBytesOf(image, 0);
    // A second code section over the same bytes and beyond.
    const uint32_t pe = image[0x3C] | image[0x3D] << 8;
    // The x86 optional header is 224 bytes, against 240 for x64; index 2 is .init.
    const uint32_t third = pe + 24 + 224 + 40 * 2;
    const uint32_t overlapStart = text.start + 0x100;
    for (int b = 0; b < 4; ++b)
        image[third + 20 + b] = uint8_t(overlapStart >> (8 * b));
    // .init's 0x200 bytes now run from 0x100 to 0x300 within .text's 0x900, so the sweep has
    // nothing left to add for it.
    std::vector<CodeRange> ranges = FindProgramCode(image).ranges;
    ASSERT_EQ(ranges.size(), 1u);  // .init now starts inside .text and ends inside it
    EXPECT_EQ(ranges[0].start, text.start);
    EXPECT_EQ(ranges[0].length, text.length);

    // A program cut short is damaged: its code is not trusted.
    Bytes cut(image.begin(), image.begin() + text.start + 0x80);
    // The headers are whole here and 0x80 bytes of .text remain, enough for a range of their own,
    // so an empty result shows that the file is refused rather than its sections clipped.
    EXPECT_TRUE(FindProgramCode(cut).ranges.empty());
}

}  // namespace
