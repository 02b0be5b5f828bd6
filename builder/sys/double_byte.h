#pragma once
// The East Asian Windows code pages: 932 (Japanese, Shift JIS), 936
// (Simplified Chinese, GBK), 949 (Korean, Unified Hangul Code) and 950
// (Traditional Chinese, Big5). A character is one byte or two, and the
// second byte of two may be any of 0x40 to 0xFE, "\" and "|" among them, so
// these need the system's own converter (iconv, or Windows itself) rather
// than a table of 256 bytes.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

bool IsDoubleByteCodePage(unsigned number);

// True when this system can convert the code page.
bool DoubleByteCodePageAvailable(unsigned number);

// UTF-8 (already checked to be valid) to the code page. On failure
// `badOffset` is the offset of the first character the code page cannot
// hold.
bool EncodeDoubleByte(unsigned number, const std::string& utf8, std::string& out,
                      size_t& badOffset);

// The code page's bytes as code points; a byte that starts no character of
// the code page comes back as kKeptByte | byte.
const uint32_t kKeptByte = 0x80000000u;
std::vector<uint32_t> DecodeDoubleByte(unsigned number, const std::string& text);
