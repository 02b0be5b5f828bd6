#pragma once
#include <stdint.h>

// The code page of the texts a program works with: its package's names,
// script and licence in the setup, its log's paths in the uninstaller. 0 is
// the system's ANSI code page, as for every package and log that names
// none; otherwise the one named (CODE_PAGE_UTF8 for Unicode setups). Set
// once at start-up, before the first text crosses to Windows.
extern uint32_t g_textCodePage;

const uint32_t CODE_PAGE_UTF8 = 65001;

// The code pages a package may record for its texts: UTF-8 and the Windows
// ANSI code pages the builder writes.
bool IsRecordedCodePage(uint32_t codePage);

// What a text field may hold of `length` bytes of `text` in `room` bytes:
// in UTF-8 never half a character.
uint32_t TextCutToFit(const char* text, uint32_t length, uint32_t room);
