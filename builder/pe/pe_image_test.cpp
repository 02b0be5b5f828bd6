/*
 * Tests ComputeChecksum alone. The first test compares it with sums worked by hand and with a
 * plain word-by-word reference; the second cuts one buffer into pieces and expects the result of
 * the uncut buffer, so it leans on what the first establishes.
 */
#include "builder/pe/pe_image.h"

#include <gtest/gtest.h>

#include "tests/util/pe_image_test_util.h"

#include <algorithm>

namespace {

TEST(Checksum, MatchesTheDefinition)
{
    // Words 0x0201 + 0x0403 + (field skipped) + 0x0005 (odd tail padded), plus the length.
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 0xff, 0xff, 0xff, 0xff, 5};
    EXPECT_EQ(pe::ComputeChecksum(bytes, 4), 0x0201u + 0x0403u + 0x0005u + 9u);
    // Carries fold back into the low 16 bits.
    const std::vector<uint8_t> carry = {0xff, 0xff, 0x02, 0x00, 0, 0, 0, 0};
    // 0xffff + 0x0002 is 0x10001, which folds to 0x0002.
    EXPECT_EQ(pe::ComputeChecksum(carry, 4), 0x0002u + 8u);

    // The usual definition, folding after every word, on varied data.
    auto reference = [](const std::vector<uint8_t>& f, size_t field) {
        auto byteAt = [&](size_t k) -> uint32_t {
            // Bytes past the end read as zero, which pads the last word of an odd-sized file.
            return (k >= field && k < field + 4) || k >= f.size() ? 0 : f[k];
        };
        uint32_t sum = 0;
        for (size_t i = 0; i < f.size(); i += 2) {
            sum += byteAt(i) | (byteAt(i + 1) << 8);
            // One fold is enough here: the sum is at most 0xffff + 0xffff = 0x1fffe, which folds
            // to 0xffff.
            sum = (sum & 0xffff) + (sum >> 16);
        }
        return sum + static_cast<uint32_t>(f.size());
    };
    for (size_t size : {size_t{0}, size_t{5}, size_t{64}, size_t{4097}, size_t{70000}}) {
        for (uint8_t seed : {1, 2}) {
            std::vector<uint8_t> data = pe_test::SeededBytes(size, seed);
            if (seed == 2)
                std::fill(data.begin(), data.end(), 0xff);  // many carries
            // Offset 3 makes the field straddle words; 216 lies wholly past the end of the three
            // smallest sizes, where nothing may be left out.
            for (size_t field : {size_t{0}, size_t{3}, size_t{216}}) {
                EXPECT_EQ(pe::ComputeChecksum(data, field), reference(data, field))
                    << size << " " << field;
            }
        }
    }
}

TEST(Checksum, SameForTheFileInPieces)
{
    const std::vector<uint8_t> file = pe_test::SeededBytes(4099, 3);
    struct Case {
        const char* what;
        std::vector<size_t> breaks;  // where one piece ends and the next begins
    };
    // The field covers bytes 216 to 219, so breaks at 217, 218 and 219 put each of its bytes in a
    // different piece.
    const Case cases[] = {
        {"odd break before the field", {1}},
        {"breaks inside the field", {217, 218, 219}},
        {"empty pieces", {0, 100, 100, 4099}},
        {"odd pieces throughout", {3, 6, 1001, 4000}},
    };
    for (const Case& c : cases) {
        std::vector<ByteSpan> pieces;
        size_t from = 0;
        for (size_t to : c.breaks) {
            pieces.push_back({file.data() + from, to - from});
            from = to;
        }
        // The rest after the last break; it is empty when that break is the file's end, 4099.
        pieces.push_back({file.data() + from, file.size() - from});
        EXPECT_EQ(pe::ComputeChecksum(pieces, 216), pe::ComputeChecksum(file, 216)) << c.what;
    }
}

}  // namespace
