#pragma once
// ASCII case folding, apart from the C library's locale: names on Windows,
// script keys and registry keys compare without case for A-Z only, whatever
// the code page.

inline bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

template <typename Char>
inline Char AsciiLower(Char c)
{
    return c >= 'A' && c <= 'Z' ? (Char)(c - 'A' + 'a') : c;
}

template <typename Char>
inline Char AsciiUpper(Char c)
{
    return c >= 'a' && c <= 'z' ? (Char)(c - 'a' + 'A') : c;
}
