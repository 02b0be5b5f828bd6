/*
 * Makes repeatable byte vectors from the arguments alone: noise, word text or a string's own
 * bytes. Both generators step the same wrapping 32-bit recurrence from the seed.
 */
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

// Deterministic inputs shared by the builder tests.
inline std::vector<uint8_t> PseudoRandomBytes(size_t n, uint32_t seed, unsigned modulo = 256)
{
    std::vector<uint8_t> v(n);
    uint32_t s = seed;
    for (auto& b : v) {
        s = s * 1664525u + 1013904223u;
        // The top byte is used because the low bits of this recurrence repeat in short cycles. A
        // modulo of 4 leaves bytes 0 to 3; it must not be 0.
        b = uint8_t((s >> 24) % modulo);
    }
    return v;
}

inline std::vector<uint8_t> BytesOf(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Text with plenty of repeats at every distance, like source code or licences.
inline std::vector<uint8_t> WordSoup(size_t n, uint32_t seed)
{
    static const char* words[] = {"the ",     "package ",  "installer ", "of ",        "and ",
                                  "License ", "software ", "\r\n",       "copyright ", "GNU ",
                                  "free ",    "without ",  "warranty. ", "any "};
    std::vector<uint8_t> v;
    uint32_t s = seed;
    while (v.size() < n) {
        s = s * 1664525u + 1013904223u;
        const char* w = words[(s >> 20) % (sizeof words / sizeof *words)];
        v.insert(v.end(), w, w + std::char_traits<char>::length(w));
    }
    // The last word may run past n, so it is cut mid-word.
    v.resize(n);
    return v;
}
