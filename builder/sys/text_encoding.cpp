/*
 * Converts text between UTF-8 and the code page a package is made in, and builds case-blind keys
 * for comparing names. Parse settles the code page and refuses one the system cannot convert;
 * FromUtf8 and ToUtf8 then branch on raw, UTF-8, double-byte and single-byte pages. Single-byte
 * pages go through a table of 256 entries, built at first use and kept in a map shared by the
 * calls. ConvertTextFile chains the steps for a file: undo its byte-order mark or UTF-16, convert,
 * and turn a bad offset into a line number.
 */
#include "builder/sys/text_encoding.h"

#include <stdio.h>
#include <string.h>

#include "builder/sys/double_byte.h"

#include <map>

#include "shared/ascii_case.h"
#include "shared/text_code_page.h"
#include "shared/utf8_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

// Decodes one UTF-8 character at `p`; returns its length, or 0 when the
// bytes there are not valid UTF-8 (overlong forms and surrogates included).
size_t DecodeUtf8(const std::string& s, size_t p, uint32_t& codePoint)
{
    return DecodeUtf8Character((const uint8_t*)s.data() + p, uint32_t(s.size() - p), &codePoint);
}

// Writes the shortest form by range and does not check `c`, so callers pass real code points and
// no surrogates. U+20AC takes the three-byte branch: 0xE2, 0x82, 0xAC.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Upper-case partner of a lower-case letter (or the letter itself).
uint32_t FoldCase(uint32_t c)
{
    if (c < 0x80)
        return AsciiUpper(c);
    // In these Latin-1, Greek and Cyrillic ranges the capital sits 32 below: U+00E9 gives U+00C9.
    // The division sign U+00F7 lies among the letters but has no case.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return c - 32;
    // The capital of this letter lies outside Latin-1, so the distance of 32 does not hold.
    if (c == 0xFF)
        return 0x178;
    // Both small sigmas share one capital; subtracting 32 here would give U+03A2, which is no
    // letter.
    if (c == 0x3C2)  // final sigma
        return 0x3A3;
    // These lie 80 above their capitals, not 32: U+0451 gives U+0401.
    if (c >= 0x450 && c <= 0x45F)
        return c - 80;
    // Latin Extended-A pairs: upper case even, lower case odd, except the
    // stretch from U+0139 to U+0148 and from U+0179 to U+017E, where it is
    // the other way round.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c % 2 == 0) ? c - 1 : c;
    // Clearing the low bit turns an odd small letter into the even capital before it (U+0105 gives
    // U+0104) and leaves capitals alone. The excluded letters have no partner next to them, so
    // clearing the bit would merge them with an unrelated letter.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
        c != 0x17F)
        return c & ~1u;
    return c;
}

// What each byte of a code page stands for; kUndefined where it stands for
// nothing. Built once per code page from the system's own tables (iconv,
// or the Windows conversion functions).
const uint32_t kUndefined = 0xFFFFFFFFu;

// Indexed by the byte as an unsigned value; a plain char must be cast first, or bytes from 0x80 up
// could give a negative index.
struct ByteTable {
    uint32_t codePoint[256];
};

bool BuildByteTable(unsigned number, ByteTable& table)
{
    // The lower half is taken as ASCII without asking the system. The upper half starts undefined,
    // so a byte whose conversion fails below needs no further handling.
    for (unsigned b = 0; b < 256; ++b)
        table.codePoint[b] = b < 0x80 ? b : kUndefined;
#ifdef _WIN32
    if (!IsValidCodePage(number))
        return false;
    for (unsigned b = 0x80; b < 256; ++b) {
        char in = char(b);
        wchar_t out[2];
        // The flag makes undefined bytes fail instead of turning into a substitute, and a result
        // of exactly one unit is required, so a lone lead byte does not count as a character.
        if (MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &in, 1, out, 2) == 1)
            table.codePoint[b] = out[0];
    }
    return true;
#else
    const std::string name = "CP" + std::to_string(number);
    // Naming the byte order keeps iconv from writing a byte-order mark first and lets the four
    // bytes be put together the same way on any host.
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == (iconv_t)-1)
        return false;
    for (unsigned b = 0x80; b < 256; ++b) {
        char in[1] = {char(b)};
        unsigned char out[8];
        char* inPtr = in;
        char* outPtr = (char*)out;
        size_t inLeft = 1, outLeft = sizeof out;
        // Exactly four bytes written means exactly one code point; a byte that gives more or none
        // stays undefined.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != (size_t)-1 &&
            sizeof out - outLeft == 4)
            table.codePoint[b] =
                uint32_t(out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24);
        // Puts the converter back in its initial state, so that a byte that failed cannot affect
        // the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return true;
#endif
}

// Returns null for a code page the system does not know; that failure is not stored, so the next
// call tries again. Returned pointers stay valid as the map grows, because std::map does not move
// its entries. The map has no lock of its own, so calls must not overlap.
const ByteTable* TableFor(unsigned number)
{
    static std::map<unsigned, ByteTable> tables;
    auto found = tables.find(number);
    if (found != tables.end())
        return &found->second;
    ByteTable table;
    if (!BuildByteTable(number, table))
        return nullptr;
    return &(tables[number] = table);
}

}  // namespace

const char kCodePageChoices[] = TEVO_CODE_PAGE_CHOICES;

// Sets the fields only on success; a refused text leaves the object as it was. "raw" leaves
// `number` alone, so it means nothing while `raw` is set.
bool CodePage::Parse(const std::string& text, std::string& error)
{
    if (text == "raw") {
        raw = true;
        return true;
    }
    if (text == "utf-8" || text == "utf8" || text == "UTF-8" || text == "65001") {
        number = CODE_PAGE_UTF8;
        raw = false;
        return true;
    }
    std::string digits = text;
    if (digits.size() > 2 && (digits.compare(0, 2, "cp") == 0 || digits.compare(0, 2, "CP") == 0))
        digits = digits.substr(2);
    // The ANSI code pages a package may record; UTF-8 is named by its name.
    const bool numeric = !digits.empty() && digits.size() <= 5 && digits[0] != '0' &&
                        digits.find_first_not_of("0123456789") == std::string::npos;
    // At most five digits reach stoul, so it can neither throw nor overflow. 0 marks a text that
    // is no number, which works because a leading zero is refused.
    const unsigned value = numeric ? unsigned(std::stoul(digits)) : 0;
    // The bound keeps 65001 out of this path: "cp65001" is refused here, while plain "65001" was
    // taken above.
    const unsigned chosen = value < CODE_PAGE_UTF8 && IsRecordedCodePage(value) ? value : 0;
    if (!chosen) {
        error = std::string("--codepage must be ") + kCodePageChoices + ", not \"" + text + "\"";
        return false;
    }
    // A listed code page may still be missing from this system, so it is tried now rather than at
    // the first conversion. For a single-byte page this also builds the table that later calls
    // use.
    if (IsDoubleByteCodePage(chosen) ? !DoubleByteCodePageAvailable(chosen) : !TableFor(chosen)) {
        error = "--codepage " + text + ": this system does not know code page " +
                std::to_string(chosen);
        return false;
    }
    number = chosen;
    raw = false;
    return true;
}

std::string CodePage::Name() const
{
    if (raw)
        return "raw";
    return IsUtf8() ? "UTF-8" : std::to_string(number);
}

// Goes through Parse so that a recorded number meets the same checks as one typed by the user.
// Recorded() is not fully undone by this: raw is recorded as 0, and 0 comes back as 1252.
CodePage RecordedCodePage(uint32_t recorded)
{
    CodePage codePage;
    std::string unknown;
    if (!codePage.Parse(std::to_string(recorded ? recorded : 1252), unknown))
        codePage.raw = true;  // a code page this system cannot convert: its bytes as they are
    return codePage;
}

uint32_t CodePage::Recorded() const
{
    return raw ? 0 : number;
}

// Why the character at `at` stops the conversion to a code page.
static std::string CannotWrite(const std::string& utf8, size_t at, const std::string& codePage)
{
    uint32_t c = 0;
    // `at` must be the start of a valid character. FromUtf8 sees to that by checking the whole
    // text before it looks for characters the code page lacks.
    const size_t length = DecodeUtf8(utf8, at, c);
    char code[16];
    snprintf(code, sizeof code, "U+%04X", (unsigned)c);
    return "\"" + utf8.substr(at, length) + "\" (" + code + ") cannot be written in code page " +
           codePage;
}

// Works in two passes, validity first and conversion second, so broken UTF-8 late in the text is
// reported before an unwritable character early in it. `out` is empty after a failure, and
// `badOffset` has a meaning only then.
bool CodePage::FromUtf8(const std::string& utf8, std::string& out, size_t& badOffset,
                        std::string& problem) const
{
    out.clear();
    if (raw) {
        out = utf8;
        return true;
    }
    // Check the UTF-8 first, so the message can name the character itself.
    for (size_t p = 0; p < utf8.size();) {
        uint32_t c;
        size_t length = DecodeUtf8(utf8, p, c);
        if (!length) {
            badOffset = p;
            char hex[8];
            // Without the cast a signed char would print as 0xFFFFFFE9 rather than 0xE9.
            snprintf(hex, sizeof hex, "0x%02X", (unsigned char)utf8[p]);
            problem = std::string("byte ") + hex +
                      " is not UTF-8 (save the file as UTF-8, "
                      "or give the code page's bytes with --codepage raw)";
            return false;
        }
        p += length;
    }
    if (IsUtf8()) {
        out = utf8;
        return true;
    }
    if (IsDoubleByteCodePage(number)) {
        if (EncodeDoubleByte(number, utf8, out, badOffset))
            return true;
        problem = CannotWrite(utf8, badOffset, Name());
        // Drops what was encoded before the failure, so callers do not get half a text.
        out.clear();
        return false;
    }
    const ByteTable* table = TableFor(number);
    for (size_t p = 0; p < utf8.size();) {
        uint32_t c = 0;
        const size_t length = DecodeUtf8(utf8, p, c);
        int byte = c < 0x80 ? int(c) : -1;
        // Searches the upper half for the character: U+20AC in 1252 is found at 0x80. Undefined
        // entries cannot match, since their marker is far above the last code point, U+10FFFF.
        for (unsigned b = 0x80; byte < 0 && table && b < 256; ++b)
            if (table->codePoint[b] == c)
                byte = int(b);
        if (byte < 0) {
            badOffset = p;
            problem = CannotWrite(utf8, p, Name());
            out.clear();
            return false;
        }
        out += char(byte);
        p += length;
    }
    return true;
}

std::string CodePage::ToUtf8(const std::string& text) const
{
    if (IsUtf8())
        return text;
    if (!raw && IsDoubleByteCodePage(number)) {
        std::string out;
        for (uint32_t c : DecodeDoubleByte(number, text)) {
            // A byte that formed no character arrives flagged, with its value in the low eight
            // bits. It goes out unencoded, so the result need not be valid UTF-8.
            if (c & kKeptByte)
                out += char(c & 0xFF);
            else
                AppendUtf8(out, c);
        }
        return out;
    }
    const ByteTable* table = raw ? nullptr : TableFor(number);
    if (!table)
        return text;
    std::string out;
    for (char ch : text) {
        const uint32_t c = table->codePoint[(unsigned char)ch];
        if (c == kUndefined)
            out += ch;
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::string CodePage::WhyBytesMisread(const std::string& utf8) const
{
    if (raw || !IsDoubleByteCodePage(number))
        return std::string();
    for (size_t p = 0; p < utf8.size();) {
        uint32_t c = 0;
        const size_t length = DecodeUtf8(utf8, p, c);
        if (!length)
            return std::string();
        std::string bytes, problem;
        size_t bad = 0;
        // Converts one character at a time, so that `bytes` belongs to it alone. ASCII is passed
        // over because a real "\" in a path is meant as a separator; a character the code page
        // lacks is passed over too, as FromUtf8 reports it.
        if (c >= 0x80 && FromUtf8(utf8.substr(p, length), bytes, bad, problem)) {
            for (size_t i = 1; i < bytes.size(); ++i) {
                const char b = bytes[i];
                // The test for b > 0 matters because strchr also finds the ending zero of its
                // list, so a zero byte would count as forbidden.
                if (b != '\\' && b != '/' && !(b > 0 && strchr(":*?\"<>|", b)))
                    continue;
                std::string hex;
                for (unsigned char x : bytes) {
                    char h[8];
                    snprintf(h, sizeof h, "%s0x%02X", hex.empty() ? "" : " ", x);
                    hex += h;
                }
                return "\"" + utf8.substr(p, length) + "\" is " + hex + " in code page " + Name() +
                       ", and its second byte is a \"" + std::string(1, b) +
                       "\" to the installer, which reads names byte by byte: " +
                       (b == '\\' || b == '/' ? "it would split the name into folders there"
                                             : "Windows names cannot hold that character");
            }
        }
        p += length;
    }
    return std::string();
}

bool DecodeTextFile(const std::vector<uint8_t>& bytes, std::string& utf8, std::string& problem)
{
    const size_t n = bytes.size();
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        utf8.assign(bytes.begin() + 3, bytes.end());
        return true;
    }
    const bool little = n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool big = n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    // Text without a mark is passed on unchecked; FromUtf8 finds what is not UTF-8.
    if (!little && !big) {
        utf8.assign(bytes.begin(), bytes.end());
        return true;
    }
    utf8.clear();
    if (n % 2) {
        problem = "UTF-16 text with an odd number of bytes";
        return false;
    }
    // Reads two bytes from `i`; the even length checked above keeps the second one inside the
    // file.
    auto unit = [&](size_t i) {
        return little ? uint32_t(bytes[i] | bytes[i + 1] << 8)
                      : uint32_t(bytes[i] << 8 | bytes[i + 1]);
    };
    for (size_t i = 2; i < n; i += 2) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 2 < n && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) <= 0xDFFF) {
            // 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step
            // of `i` then skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            problem = "UTF-16 text with an unpaired surrogate at byte " + std::to_string(i);
            return false;
        }
        AppendUtf8(utf8, c);
    }
    return true;
}

unsigned LineOfOffset(const std::string& text, size_t offset)
{
    unsigned line = 1;
    for (size_t p = 0; p < offset && p < text.size(); ++p) {
        // CR LF is counted at its LF and a lone CR at itself, so an offset on the LF still belongs
        // to the line it ends.
        if (text[p] == '\n' || (text[p] == '\r' && (p + 1 >= text.size() || text[p + 1] != '\n')))
            ++line;
    }
    return line;
}

bool ConvertTextFile(const CodePage& codePage, const std::string& path,
                     const std::vector<uint8_t>& bytes, std::vector<uint8_t>& converted,
                     std::string& error)
{
    if (codePage.raw) {
        converted = bytes;
        return true;
    }
    std::string utf8, problem, out;
    if (!DecodeTextFile(bytes, utf8, problem)) {
        error = path + ": " + problem;
        return false;
    }
    size_t bad = 0;
    if (!codePage.FromUtf8(utf8, out, bad, problem)) {
        // The offset counts bytes of the decoded text, not of the file, so the line must be
        // counted in `utf8` too; in a UTF-16 file the two differ.
        error = path + ":" + std::to_string(LineOfOffset(utf8, bad)) + ": " + problem;
        return false;
    }
    converted.assign(out.begin(), out.end());
    return true;
}

std::string CaseFoldKey(const std::string& utf8)
{
    std::string key;
    for (size_t p = 0; p < utf8.size();) {
        uint32_t c;
        size_t length = DecodeUtf8(utf8, p, c);
        // One invalid byte discards the key built so far, so that a name is folded wholly by one
        // rule.
        if (!length) {
            // Not UTF-8: fold the ASCII letters of the bytes only.
            std::string bytes;
            for (char b : utf8)
                bytes += AsciiUpper(b);
            return bytes;
        }
        AppendUtf8(key, FoldCase(c));
        p += length;
    }
    return key;
}
