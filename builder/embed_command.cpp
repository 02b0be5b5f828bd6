// tevo-build embed: stub + package -> setup program.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/command_help.h"
#include "builder/command_line.h"
#include "builder/commands.h"
#include "builder/embed_checks.h"
#include "builder/sys/file_io.h"
#include "builder/sys/input_guard.h"
#include "builder/pe/setup_resource.h"
#include "builder/packing_options.h"
#include "builder/shipped_programs.h"

namespace {

namespace fs = std::filesystem;

// The other functions look these options up by name, so a renamed option must be renamed in every
// Has and Value call too. --unchecked has no value name and is only ever tested with Has.
const CommandHelp kEmbedHelp = {
    "embed",
    "PACKAGE",
    "Makes the setup program SETUP from the installer stub STUB and PACKAGE (made by 'tevo-build "
    "pack'). The package becomes the stub's resource \"BIN\" #101 (language 1033), replacing any "
    "earlier one; every other resource of the stub is kept. A package in the streamed form goes "
    "after the stub's image instead, and the resource says where it lies. SETUP is replaced only "
    "when complete.",
    {{"--stub", nullptr, "STUB", false, false,
      "the installer stub (default: the shipped tevo-stub.exe of --arch)"},
     {"--arch", nullptr, "x86|x64", false, false,
      "x86 (default) or x64: the shipped stub to use; with --stub, the architecture STUB must be"},
     {"--output", "-o", "SETUP", true, false, "the setup program to write"},
     {"--unchecked", nullptr, nullptr, false, false,
      "embed even when STUB is no tEvo installer or the installer would refuse PACKAGE as damaged "
      "(to make damaged setups for tests)"}},
};

}  // namespace

// Reads and checks the stub, then has EmbedPackage lay out the setup in pieces. Returns kGoOn when
// the caller may continue, else the exit status from cl.Fail. The package's bytes are used where
// they lie, so the caller must keep `package` alive and unchanged until `setup` is written.
int MakeSetupProgram(const CommandLine& cl, const std::string& stubPath,
                     const std::vector<uint8_t>& package, const std::string& packageName,
                     BytePieces& setup)
{
    std::vector<uint8_t> stub;
    std::string error;
    if (!CheckRegularInput(stubPath, error) || !ReadWholeFile(stubPath, stub, error))
        return cl.Fail(error);
    // Stays 0 with --unchecked, so both flags derived from it below are false then: the package is
    // embedded as a plain resource, without asking for the invoker's rights.
    uint32_t formats = 0;
    if (!cl.Has("--unchecked")) {
        std::vector<uint8_t> uninstaller;
        // The order matters: CheckInstallerTakesPackage fills `formats` and `uninstaller`, which
        // the two checks after it read. The || chain stops at the first failure, so `error` holds
        // that one's message.
        if (!CheckStub(stubPath, stub, error) ||
            !CheckInstallerTakesPackage(packageName, package, error, &formats, &uninstaller) ||
            !CheckStubReadsFormats(stubPath, stub, formats, error) ||
            !CheckUninstallerArch(packageName, uninstaller, stubPath, stub, error))
            return cl.Fail(error);
    } else if (package.empty() || LooksLikePE(package)) {
        // Even --unchecked refuses an empty package, and a program in the package's place, as when
        // STUB and PACKAGE are swapped. A damaged package passes.
        return cl.Fail(packageName + ": is not a package");
    }
    // The streamed form is read in pieces from the setup's file: after the
    // image, it costs the setup no address space.
    const bool afterImage = formats & STUB_READS_STREAMED;
    // A setup for the current user only must not ask for elevation: it
    // would install for the administrator who gave it.
    const bool asInvoker = formats & STUB_READS_USER_SCOPE;
    if (!EmbedPackage(stub, ByteSpan{package.data(), package.size()}, setup, error, afterImage,
                      asInvoker))
        return cl.Fail(stubPath + ": " + error);
    return kGoOn;
}

// Writes the pieces and then gives the file its permissions. When the write fails, the permissions
// are not touched.
int WriteSetupProgram(const CommandLine& cl, const std::string& output, const BytePieces& setup,
                      const std::string& stubPath)
{
    std::string error;
    if (!WriteFileAtomically(output, setup.Spans(), error))
        return cl.Fail(error);
    // A setup program is a program: whoever may read it may run it, also when
    // the stub came from a data folder without execute bits (share/tevo/).
    std::error_code ec;
    // The stub's mode is the pattern for the setup's; if it cannot be read, the fallback is read
    // and write for the owner and read for the rest (0644).
    fs::perms mode = fs::status(stubPath, ec).permissions();
    if (ec)
        mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
               fs::perms::others_read;
    // Each read bit brings the execute bit of the same class: 0644 becomes 0755, and 0640 becomes
    // 0750, so others still get nothing.
    for (auto [read, exec] : {std::pair{fs::perms::owner_read, fs::perms::owner_exec},
                              std::pair{fs::perms::group_read, fs::perms::group_exec},
                              std::pair{fs::perms::others_read, fs::perms::others_exec}})
        if ((mode & read) != fs::perms::none)
            mode |= exec;
    // The setup is already complete here, so a failure to change its mode does not fail the
    // command.
    fs::permissions(output, mode, ec);
    return kGoOn;
}

int RunEmbedCommand(int argc, char** argv)
{
    CommandLine cl(kEmbedHelp);
    // Anything but kGoOn ends the command with that status, which is 0 after --help and 2 after a
    // usage error.
    if (int rc = cl.Parse(argc, argv); rc != kGoOn)
        return rc;
    std::string stubPath = cl.Value("--stub");
    const std::string output = cl.Has("-o") ? cl.Value("-o") : cl.Value("--output");
    if (cl.positional.size() != 1)
        return cl.UsageError("give exactly one PACKAGE");
    if (output.empty())
        return cl.UsageError("missing -o SETUP");
    ProgramArch arch = ProgramArch::X86;
    if (int rc = ParseArchOption(cl, arch); rc != kGoOn)
        return rc;
    const std::string& packagePath = cl.positional[0];

    // The package is read once and written from where it is: the setup
    // is never put together in memory.
    std::vector<uint8_t> package;
    BytePieces setup;
    std::string error;
    if (!CheckOutputFolder(output, error))
        return cl.Fail(error);
    // Only a stub named by the user has its headers compared with --arch; a shipped one is looked
    // up by `arch` in the first place.
    if (stubPath.empty()) {
        if (!FindShippedProgram("tevo-stub.exe", stubPath, error, arch))
            return cl.Fail("no installer stub: " + error + "; pass --stub FILE");
    } else if (!CheckStubArch(stubPath, cl.Has("--arch"), arch, error)) {
        return cl.Fail(error);
    }
    // Runs once stubPath is final, so that a shipped stub is protected from being the output as
    // well.
    if (!CheckEmbedPlan(stubPath, packagePath, output, error))
        return cl.Fail(error);
    if (!ReadWholeFile(packagePath, package, error))
        return cl.Fail(error);
    if (int rc = MakeSetupProgram(cl, stubPath, package, packagePath, setup); rc != kGoOn)
        return rc;
    if (int rc = WriteSetupProgram(cl, output, setup, stubPath); rc != kGoOn)
        return rc;
    std::printf("%s: %llu bytes (package %zu bytes)\n", output.c_str(),
                static_cast<unsigned long long>(setup.Size()), package.size());
    return kExitOk;
}
