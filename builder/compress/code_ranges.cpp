/*
 * Walks a PE image's headers to its section table, collects the file extents of sections flagged
 * as code or executable, then sorts them and trims overlaps so that the result is ascending and
 * disjoint. Each offset is checked against the file size before it is read, and a failed header
 * check returns an empty result. The filter is set only when at least one range survives.
 */
#include "builder/compress/code_ranges.h"

#include <algorithm>

#include "package/little_endian.h"
#include "package/solid_format.h"

namespace {

const uint32_t MACHINE_I386 = 0x014C;
const uint32_t MACHINE_AMD64 = 0x8664;
const uint32_t SECTION_CONTAINS_CODE = 0x00000020;
const uint32_t SECTION_EXECUTABLE = 0x20000000;
const size_t SECTION_HEADER_BYTES = 40;
// Shorter code than this holds no instruction worth a range's 8 bytes.
const uint32_t SHORTEST_RANGE = 64;

uint32_t Field16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

}  // namespace

ProgramCode FindProgramCode(const uint8_t* data, size_t n)
{
    ProgramCode code;
    std::vector<CodeRange> ranges;
    if (n < 0x40 || n > 0xFFFFFFFFu || data[0] != 'M' || data[1] != 'Z')
        return code;
    const size_t pe = LittleEndian32(data + 0x3C);
    // Testing pe > n first keeps n - pe from wrapping; the 24 bytes are the signature and the COFF
    // header read below.
    if (pe > n || n - pe < 24 || LittleEndian32(data + pe) != 0x00004550)  // "PE\0\0"
        return code;
    const uint32_t machine = Field16(data + pe + 4);
    if (machine != MACHINE_I386 && machine != MACHINE_AMD64)
        return code;
    const size_t sections = Field16(data + pe + 6);
    const size_t table = pe + 24 + Field16(data + pe + 20);
    for (size_t i = 0; i < sections && ranges.size() < SOLID_MAX_CODE_RANGES; ++i) {
        const size_t at = table + i * SECTION_HEADER_BYTES;
        if (at > n || n - at < SECTION_HEADER_BYTES)
            break;
        const uint8_t* header = data + at;
        const uint32_t rawSize = LittleEndian32(header + 16),
                       rawStart = LittleEndian32(header + 20);
        const uint32_t flags = LittleEndian32(header + 36);
        if (!(flags & (SECTION_CONTAINS_CODE | SECTION_EXECUTABLE)) || rawStart >= n)
            continue;
        // Clipped to the end of the file, so start + length cannot overflow 32 bits later.
        const uint32_t length = uint32_t(std::min<size_t>(rawSize, n - rawStart));
        if (length >= SHORTEST_RANGE)
            ranges.push_back(CodeRange{rawStart, length});
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const CodeRange& a, const CodeRange& b) { return a.start < b.start; });
    // Sections may share file bytes; each byte is filtered once.
    uint32_t covered = 0;
    for (const CodeRange& r : ranges) {
        const uint32_t end = r.start + r.length;
        if (end <= covered)
            continue;
        // With 1024..5120 covered, a section at 2048..6144 keeps only 5120..6144. A remainder
        // under 64 bytes is dropped, yet still counts as covered.
        const uint32_t start = std::max(r.start, covered);
        if (end - start >= SHORTEST_RANGE)
            code.ranges.push_back(CodeRange{start, end - start});
        covered = end;
    }
    if (!code.ranges.empty())
        code.filter = machine == MACHINE_AMD64 ? CODE_FILTER_X64 : CODE_FILTER_X86;
    return code;
}
