#pragma once
// The two kinds of setup: a 32-bit one (i686 stub and uninstaller, x86) and a
// 64-bit one (x86_64, x64). A 64-bit setup proposes C:\Program Files\...
// and registers in the 64-bit registry view because its programs are
// 64-bit; the builder only has to keep the pieces of one setup of one kind.
#include <stdint.h>

#include <string>
#include <vector>

enum class ProgramArch { X86, X64 };

// "x86" or "x64" (the names of --arch).
bool ParseProgramArch(const std::string& text, ProgramArch& arch);
const char* ProgramArchName(ProgramArch arch);

// The architecture of a Windows program (an .exe, not a DLL) from its
// headers. False, with a short reason, for anything else: a text, a DLL, a
// damaged image, a program for another processor.
bool WindowsProgramArch(const std::vector<uint8_t>& file, ProgramArch& arch, std::string& why);
