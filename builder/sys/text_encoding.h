#pragma once
// Texts the installer shows or writes (file names, the script, the licence)
// are UTF-8 in a Unicode setup, or bytes in a Windows ANSI code page, while
// the builder's host speaks UTF-8. These convert between the two, and say
// where a text cannot be held.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "shared/text_code_page.h"

// What --codepage takes, as every help text and message names it (a macro,
// so that help texts made of it are constants).
#define TEVO_CODE_PAGE_CHOICES "utf-8, 874, 932, 936, 949, 950, 1250 to 1258, or raw"
extern const char kCodePageChoices[];

struct CodePage {
    unsigned number = CODE_PAGE_UTF8;  // UTF-8, a Unicode setup; else a Windows ANSI code page
    bool raw = false;                  // keep bytes as they are, no conversion

    bool IsUtf8() const { return !raw && number == CODE_PAGE_UTF8; }
    // What the package records of it: 0 for raw bytes, whose code page
    // nobody knows (the setup then takes the system's).
    uint32_t Recorded() const;

    // "utf-8", "1252", "cp1250", ... (the single-byte Windows code pages,
    // and the double-byte ones 932, 936, 949 and 950, that the system can
    // convert) or "raw". False, with `error`, for anything else.
    bool Parse(const std::string& text, std::string& error);
    std::string Name() const;

    // UTF-8 to the code page. On failure `badOffset` is the byte offset in
    // `utf8` of the first character that is not valid UTF-8 or that the
    // code page cannot hold, and `problem` says which.
    bool FromUtf8(const std::string& utf8, std::string& out, size_t& badOffset,
                  std::string& problem) const;
    // The code page back to UTF-8, for showing and for host file names.
    // Bytes the code page leaves undefined are kept as they are.
    std::string ToUtf8(const std::string& text) const;
    // In a double-byte code page, the second byte of a character may be a
    // "\" or "|", which the installer, reading names byte by byte, takes
    // for a separator or a forbidden character. Says which character of
    // `utf8` (valid UTF-8 the code page holds) does that, and why; empty
    // when none does.
    std::string WhyBytesMisread(const std::string& utf8) const;
};

// The code page a package records (0: none, taken as 1252, the one such
// packages were made in by default).
CodePage RecordedCodePage(uint32_t recorded);

// A text file's bytes as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16
// with a byte-order mark (either order) is converted. False, with `problem`,
// for UTF-16 that does not convert.
bool DecodeTextFile(const std::vector<uint8_t>& bytes, std::string& utf8, std::string& problem);

// The 1-based line of a byte offset, counting as an editor does (CR LF is
// one line end).
unsigned LineOfOffset(const std::string& text, size_t offset);

// Reads a text input for the package: decodes it (unless raw) and converts
// it to the code page. On failure `error` is "FILE:LINE: problem".
bool ConvertTextFile(const CodePage& codePage, const std::string& path,
                     const std::vector<uint8_t>& bytes, std::vector<uint8_t>& converted,
                     std::string& error);

// Windows compares names without regard to case: the key two names share
// when Windows would take them for the same name. Letters of the Latin,
// Greek and Cyrillic alphabets fold; `utf8` that is not valid UTF-8 folds
// its ASCII letters only.
std::string CaseFoldKey(const std::string& utf8);
