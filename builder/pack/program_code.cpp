/*
 * Finds the byte ranges of a file that hold x86 or x64 instructions. Headers are parsed first,
 * then the raw ranges of sections flagged as code or executable are collected, sorted by start and
 * swept once to cut overlaps. The sort has to come before the sweep, which compares a range only
 * with the furthest end reached so far.
 */
#include "builder/pack/program_code.h"

#include <algorithm>
#include <string>

#include "builder/pe/pe_image.h"
#include "package/solid_format.h"

namespace {

const uint16_t MACHINE_I386 = 0x014C;
const uint16_t MACHINE_AMD64 = 0x8664;
const uint32_t SECTION_CONTAINS_CODE = 0x00000020;
const uint32_t SECTION_EXECUTABLE = 0x20000000;
// Shorter code than this holds no instruction worth a range's 8 bytes.
const uint32_t SHORTEST_RANGE = 64;

}  // namespace

ProgramCode FindProgramCode(const std::vector<uint8_t>& file)
{
    ProgramCode code;
    pe::Image image;
    std::string error;
    if (file.size() > 0xFFFFFFFFu || !pe::ParseImage(file, image, error) ||
        (image.machine != MACHINE_I386 && image.machine != MACHINE_AMD64))
        return code;
    std::vector<CodeRange> ranges;
    for (const pe::Section& section : image.sections)
        if ((section.characteristics & (SECTION_CONTAINS_CODE | SECTION_EXECUTABLE)) &&
            section.rawSize >= SHORTEST_RANGE)
            ranges.push_back(CodeRange{section.rawPointer, section.rawSize});
    std::sort(ranges.begin(), ranges.end(),
              [](const CodeRange& a, const CodeRange& b) { return a.start < b.start; });
    // Sections may share file bytes; each byte is filtered once.
    uint32_t covered = 0;
    for (const CodeRange& r : ranges) {
        const uint32_t end = r.start + r.length;
        if (end <= covered)
            continue;
        const uint32_t start = std::max(r.start, covered);
        // Length is tested again after the cut: with 0x400 to 0xD00 covered, a section at 0xC00 to
        // 0xD20 keeps 0x20 bytes, under the 64 needed.
        if (end - start >= SHORTEST_RANGE && code.ranges.size() < SOLID_MAX_CODE_RANGES)
            code.ranges.push_back(CodeRange{start, end - start});
        covered = end;
    }
    if (!code.ranges.empty())
        code.filter = image.machine == MACHINE_AMD64 ? CODE_FILTER_X64 : CODE_FILTER_X86;
    return code;
}
