#pragma once
// Reading, converting and checking what goes into a package, shared by every
// command that makes one (pack, and setup which packs and embeds in one go).
// Nothing here writes: the checks run before the command writes anything.
#include <stdint.h>

#include <string>
#include <vector>

#include "builder/pe/program_arch.h"
#include "builder/sys/folder_scan.h"
#include "builder/sys/text_encoding.h"

// The inputs of a package as the user names them (empty: not given).
struct PackInputs {
    std::string script;
    std::string license;
    std::string uninstaller;
    std::string folder;
    bool noLicense = false;  // allow a package without a licence
    CodePage codePage;
    // The setup's architecture: the uninstaller must be a Windows program
    // of it, since the setup copies it over the one every product shares.
    ProgramArch arch = ProgramArch::X86;
};

// Refusals and warnings, one "FILE[:LINE]: problem" each. The caller prints
// them and decides whether warnings fail (--strict).
struct PackFindings {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// What goes into the package: texts in the code page, file paths in the
// code page (package form, backslashes) and on disk.
struct PackContents {
    std::vector<uint8_t> script;
    std::vector<uint8_t> license;
    std::vector<uint8_t> uninstaller;
    bool hasLicense = false;
    bool hasUninstaller = false;
    std::vector<PackFile> files;
    uint64_t inputBytes = 0;  // script, licence, uninstaller and files
    bool userScope = false;   // the script's first scope= says "user"
};

// The checks that need no reading: a licence (or --no-license), inputs that
// are regular files, and an output that is none of the inputs and does not
// lie in the folder. Returns false with a one-line `error` on the first
// refusal.
bool CheckPackPlan(const PackInputs& inputs, const std::string& output, std::string& error);

// Reads the script, licence and uninstaller, scans the folder, converts the
// texts and the file names to the code page, and checks what the installer
// would do with them: an uninstaller that is no Windows program of the
// setup's architecture, the appname, paths that differ only in case, paths
// over Windows' length limit, "icon=" programs the package lacks, links out
// of the folder, and the script's own lines. False when anything is refused
// (see findings.errors); warnings alone leave it true.
bool ReadPackInputs(const PackInputs& inputs, PackContents& contents, PackFindings& findings);

// Why an application name cannot be the last folder of the install
// directory, or null. Texts are in the code page.
const char* WhyAppNameIsRefused(const std::string& appname);

// The folder a setup proposes for `appname`, as the installer composes it
// on a standard Windows: where the length limit is measured.
std::string ProposedInstallDirectory(const std::string& appname);

// The setup is a 32-bit program, large-address-aware, so on 64-bit Windows it
// has 4 GiB of address space. It maps its own image, which holds the stored
// package, and keeps the whole expanded tree in memory beside it. Leaving
// 256 MiB for the system DLLs, stacks and heap overhead gives 3.75 GiB for
// the stored package and the expanded contents together.
const uint64_t kSetupAddressBudget = (uint64_t(15) << 30) / 4;

// A "FILE: problem" warning when `stored` package bytes plus `expanded`
// contents would not fit kSetupAddressBudget; empty when they fit.
std::string SetupMemoryWarning(const std::string& output, uint64_t stored, uint64_t expanded);
