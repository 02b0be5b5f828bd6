/*
 * Converts between UTF-8 and the double-byte code pages through the Windows API or iconv. Encoding
 * goes one character at a time, so that a failure can name the offset of the character that was
 * refused. Decoding keeps going past bytes it cannot convert and marks them with kKeptByte, so bad
 * text still gives a full result. On the iconv side both directions go through Convert, which also
 * reports how far it got.
 */
#include "builder/sys/double_byte.h"

#include <errno.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

// Takes the length from the lead byte alone: 0x41 gives 1, 0xC3 gives 2, 0xE3 gives 3 and 0xF0
// gives 4. This holds for valid UTF-8 with `lead` at the start of a character; a continuation byte
// would be counted as 2.
size_t Utf8Length(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

#ifndef _WIN32
std::string IconvName(unsigned number)
{
    return "CP" + std::to_string(number);
}

// Converts all of `in`; false when iconv stops (at `*stoppedAt`).
bool Convert(iconv_t cd, const char* in, size_t inLength, std::string& out, size_t* stoppedAt)
{
    char buffer[64];
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = inLength;
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        // E2BIG means just that the 64-byte buffer is full: its contents are already in `out`, and
        // the loop goes on from where iconv left `inPtr`. Other errors end the conversion, with
        // `out` holding what came before the stop.
        if (done == (size_t)-1 && errno != E2BIG) {
            if (stoppedAt)
                *stoppedAt = inLength - inLeft;
            return false;
        }
    }
    // A call without input writes out what the converter still holds back and returns it to its
    // initial state, ready for the next character.
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    return true;
}
#endif

}  // namespace

bool IsDoubleByteCodePage(unsigned number)
{
    return number == 932 || number == 936 || number == 949 || number == 950;
}

bool DoubleByteCodePageAvailable(unsigned number)
{
#ifdef _WIN32
    return IsValidCodePage(number) != 0;
#else
    iconv_t cd = iconv_open("UTF-8", IconvName(number).c_str());
    if (cd == (iconv_t)-1)
        return false;
    iconv_close(cd);
    return true;
#endif
}

// Stops at the first refused character, with `out` holding the text converted before it. A
// converter that cannot be opened is also reported as a failure at offset 0.
bool EncodeDoubleByte(unsigned number, const std::string& utf8, std::string& out,
                      size_t& badOffset)
{
    out.clear();
#ifdef _WIN32
    for (size_t p = 0; p < utf8.size();) {
        const size_t length = Utf8Length((unsigned char)utf8[p]);
        // Two units, since a character above U+FFFF is a surrogate pair in UTF-16.
        wchar_t units[2];
        int unitCount = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data() + p,
                                            int(length), units, 2);
        char bytes[8];
        BOOL usedDefault = FALSE;
        // Without best-fit mapping Windows does not swap in a similar-looking character. What the
        // code page lacks sets `usedDefault` instead and is refused below.
        int byteCount = unitCount > 0 ? WideCharToMultiByte(number, WC_NO_BEST_FIT_CHARS, units,
                                                            unitCount, bytes, sizeof bytes,
                                                            nullptr, &usedDefault)
                                      : 0;
        if (byteCount <= 0 || usedDefault) {
            badOffset = p;
            return false;
        }
        out.append(bytes, size_t(byteCount));
        p += length;
    }
    return true;
#else
    iconv_t cd = iconv_open(IconvName(number).c_str(), "UTF-8");
    if (cd == (iconv_t)-1) {
        badOffset = 0;
        return false;
    }
    // One character at a time, so a refusal names the character.
    bool ok = true;
    for (size_t p = 0; p < utf8.size() && ok;) {
        const size_t length = Utf8Length((unsigned char)utf8[p]);
        if ((unsigned char)utf8[p] < 0x80) {
            out += utf8[p];  // ASCII is itself in all four
        } else if (!Convert(cd, utf8.data() + p, length, out, nullptr)) {
            badOffset = p;
            ok = false;
        }
        p += length;
    }
    iconv_close(cd);
    return ok;
#endif
}

std::vector<uint32_t> DecodeDoubleByte(unsigned number, const std::string& text)
{
    std::vector<uint32_t> codePoints;
#ifdef _WIN32
    for (size_t p = 0; p < text.size();) {
        const BYTE lead = (BYTE)text[p];
        // A lead byte that ends the text is taken alone, so the conversion does not read past the
        // end.
        size_t length = IsDBCSLeadByteEx(number, lead) && p + 1 < text.size() ? 2 : 1;
        wchar_t units[2];
        int n = MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, text.data() + p, int(length),
                                    units, 2);
        if (n == 1) {
            codePoints.push_back(units[0]);
        } else {
            // Just the lead byte is kept and skipped, and the byte after it is decoded afresh.
            // Lead 0x81 before an unfit second byte gives 0x80000081, then whatever the second
            // byte means by itself.
            length = 1;
            codePoints.push_back(kKeptByte | lead);
        }
        p += length;
    }
#else
    iconv_t cd = iconv_open("UTF-32LE", IconvName(number).c_str());
    if (cd == (iconv_t)-1) {
        for (char c : text)
            codePoints.push_back(kKeptByte | (unsigned char)c);
        return codePoints;
    }
    for (size_t p = 0; p < text.size();) {
        // What iconv makes of the rest; where it stops, that byte is kept.
        std::string out;
        size_t stopped = text.size() - p;
        bool whole = Convert(cd, text.data() + p, text.size() - p, out, &stopped);
        // Four bytes make one code point, lowest byte first: 42 30 00 00 becomes 0x3042.
        for (size_t i = 0; i + 4 <= out.size(); i += 4)
            codePoints.push_back(uint32_t((unsigned char)out[i] | (unsigned char)out[i + 1] << 8 |
                                          (unsigned char)out[i + 2] << 16 |
                                          uint32_t((unsigned char)out[i + 3]) << 24));
        if (whole)
            break;
        // `stopped` counts from `p`, so this lands on the byte iconv refused. Keeping one byte and
        // stepping over it means each round moves forward and the loop ends.
        p += stopped;
        codePoints.push_back(kKeptByte | (unsigned char)text[p]);
        ++p;
        // Clears any state left by the failed conversion before the rest of the text is tried.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
#endif
    return codePoints;
}
