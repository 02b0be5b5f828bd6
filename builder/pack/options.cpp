/*
 * Turns option texts into values and formats the closing summary line of a build. The parsers
 * share no state. Each returns false for a text it does not accept and then leaves its output
 * argument untouched, so a default set by the caller survives.
 */
#include "builder/pack/options.h"

#include <stdio.h>

bool ParseSeed(const std::string& text, uint32_t& seed)
{
    // A bare "0x" is too short to count as hex and then fails as decimal at the "x".
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.size() > 16)
        return false;
    uint64_t value = 0;
    for (char c : digits) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = unsigned(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            return false;
        value = value * (hex ? 16 : 10) + d;
        // Tested after every digit, so the 64-bit value cannot wrap: 4294967296 is refused at its
        // last digit.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    seed = uint32_t(value);
    return true;
}

bool ParseLevel(const std::string& text, CompressLevel& level)
{
    if (text == "store")
        level = CompressLevel::Store;
    else if (text == "fast")
        level = CompressLevel::Fast;
    else if (text == "best")
        level = CompressLevel::Best;
    else
        return false;
    return true;
}

std::string PackSummary(const std::string& output, size_t files, uint64_t inputBytes,
                        uint64_t outputBytes, const char* what, double seconds)
{
    // Bounds only the figures; the path is joined outside the buffer and is never cut.
    char line[200];
    snprintf(line, sizeof line, ": %zu file%s, %llu bytes in, %llu bytes %s (%.1f%%), %.2f s",
             files, files == 1 ? "" : "s", (unsigned long long)inputBytes,
             (unsigned long long)outputBytes, what,
             inputBytes ? 100.0 * double(outputBytes) / double(inputBytes) : 100.0, seconds);
    return output + line;
}

bool ParseBlockFormat(const std::string& text, unsigned& format)
{
    if (text != "1" && text != "2")
        return false;
    format = unsigned(text[0] - '0');
    return true;
}
