/*
 * Converts the architecture to and from its text and reads it from a program's headers.
 * WindowsProgramArch goes from the coarse test to the fine one, so the reason it gives fits the
 * first thing that is wrong; `arch` is set only on success.
 */
#include "builder/pe/program_arch.h"

#include <stdio.h>

#include "builder/pe/pe_image.h"

namespace {

const uint16_t kMachineI386 = 0x14C;
const uint16_t kMachineAmd64 = 0x8664;
const uint16_t kFileExecutableImage = 0x0002;
const uint16_t kFileDll = 0x2000;

}  // namespace

bool ParseProgramArch(const std::string& text, ProgramArch& arch)
{
    if (text == "x86")
        arch = ProgramArch::X86;
    else if (text == "x64")
        arch = ProgramArch::X64;
    else
        return false;
    return true;
}

const char* ProgramArchName(ProgramArch arch)
{
    return arch == ProgramArch::X64 ? "x64" : "x86";
}

bool WindowsProgramArch(const std::vector<uint8_t>& file, ProgramArch& arch, std::string& why)
{
    pe::Image image;
    std::string error;
    if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') {
        why = "not a Windows program (no MZ header)";
        return false;
    }
    if (!pe::ParseImage(file, image, error)) {
        why = "not a well-formed Windows program (" + error + ")";
        return false;
    }
    // A DLL carries the executable flag as well, so both flags have to be looked at.
    if (!(image.characteristics & kFileExecutableImage) || (image.characteristics & kFileDll)) {
        why = "a DLL or object file, not a Windows program";
        return false;
    }
    const uint16_t machine = pe::Read16(file.data() + image.coffOffset);
    // The machine field and the header format must agree; a mismatch such as i386 with 64-bit
    // headers falls through to the last error.
    if (machine == kMachineI386 && !image.is64) {
        arch = ProgramArch::X86;
        return true;
    }
    if (machine == kMachineAmd64 && image.is64) {
        arch = ProgramArch::X64;
        return true;
    }
    char hex[16];
    snprintf(hex, sizeof hex, "0x%04X", machine);
    why = std::string("a Windows program for another processor (machine ") + hex + ")";
    return false;
}
