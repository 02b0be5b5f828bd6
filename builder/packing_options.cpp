#include "builder/packing_options.h"

#include <errno.h>
#include <stdlib.h>

#include <vector>

#include "builder/command_help.h"
#include "builder/command_line.h"
#include "builder/pack/queue.h"
#include "builder/pe/program_arch.h"
#include "builder/sys/input_guard.h"
#include "builder/sys/text_encoding.h"

namespace {

// Bits, so that one table row can belong to both commands.
const unsigned kForPack = 1, kForSetup = 2, kForBoth = kForPack | kForSetup;

struct PackingOption {
    const char* name;
    const char* alias;  // a short form, or null
    const char* value;  // what the value stands for, or null for a flag
    unsigned commands;
    bool required;
    bool orNext;  // the next option is the other of a pair: give one, not both
    // Wrapped to the width of the help; OUT stands for the command's output.
    const char* help;
};

const std::string kCodePageHelp =
    std::string("the code page of the installer's texts: ") + kCodePageChoices +
    "; utf-8 when not given (1252 with --classic). utf-8 makes a Unicode setup; a Windows code page an ANSI setup, which records it (raw "
    "keeps the bytes as they are and records none). File names, the script and the licence are "
    "read as UTF-8 (or UTF-16 with a byte-order mark) and converted";

// In the order of the synopsis and of the descriptions.
const PackingOption kOptions[] = {
    {"--script", nullptr, "FILE", kForBoth, true, false, "the setup script"},
    {"--files", nullptr, "DIR", kForBoth, true, false, "the folder whose every file is installed"},
    {"--license", nullptr, "FILE", kForBoth, false, false,
     "the licence the setup shows first; needed unless --no-license"},
    {"--no-license", nullptr, nullptr, kForBoth, false, false,
     "make OUT without a licence: the setup then ends at its first step and installs nothing"},
    {"--stub", nullptr, "FILE", kForSetup, false, false,
     "the installer stub (default: the shipped tevo-stub.exe)"},
    {"--arch", nullptr, "ARCH", kForBoth, false, false,
     "x86 (default): a 32-bit setup; x64: a 64-bit setup, which proposes C:\\Program "
     "Files\\tEvo\\<appname> and registers in the 64-bit registry view. Picks the shipped "
     "stub and uninstaller of that architecture; a stub given with --stub names it itself"},
    {"--uninstaller", nullptr, "FILE", kForBoth, false, true,
     "the uninstaller the setup installs (default: the shipped tevo-uninstall.exe), a Windows "
     "program of the setup's architecture"},
    {"--no-uninstaller", nullptr, nullptr, kForBoth, false, false, "carry no uninstaller"},
    {"--seed", nullptr, "N", kForBoth, false, false,
     "scrambling seed, 0 to 4294967295, decimal or 0x hex (default: random); the same inputs "
     "and seed give the same OUT byte for byte"},
    {"--level", nullptr, "LEVEL", kForBoth, false, false,
     "store: no compression; fast; best: smallest (default)"},
    {"--format", nullptr, "1|2", kForBoth, false, false,
     "block format: 2, solid and far smaller, which needs a stub that reads it (default); 1, "
     "each file on its own, which every tEvo installer reads (with --classic, texts and all)"},
    {"--jobs", "-j", "N", kForBoth, false, false,
     "threads to code with (default: one per core; more than 4 per core are lowered, with a "
     "note); OUT is the same for every N"},
    {"--codepage", nullptr, "CP", kForBoth, false, false, kCodePageHelp.c_str()},
    {"--strict", nullptr, nullptr, kForBoth, false, false,
     "fail on any warning (script check, long paths, missing icon= program, links out of DIR, "
     "over 3.75 GiB to load)"},
    {"--stream", nullptr, nullptr, kForBoth, false, false,
     "the streamed form (format 2 with a checksum): the setup checks the package as stored, "
     "shows its first window without expanding anything, and expands the files as it writes "
     "them, through a window of at most 64 MiB, whatever the application's size"},
    {"--no-checksum", nullptr, nullptr, kForBoth, false, false,
     "leave out the checksum node (the installer then cannot tell a damaged download)"},
    {"--classic", nullptr, nullptr, kForBoth, false, false,
     "leave out the feature node: the setup then reads no command line (/S, /D=), always "
     "exits 0, writes only DisplayName and UninstallString and puts its shortcuts in the "
     "Start-menu folder tEvo, as setups from other tools do; the package records no code "
     "page, so its texts are read in the system's"},
    {"-q", nullptr, nullptr, kForBoth, false, false, "no summary line"},
    {"-o", nullptr, "OUT", kForBoth, true, false,
     "where to write OUT; a file already there is replaced only when OUT is complete"},
};

unsigned Bit(PackingCommand command)
{
    return command == PackingCommand::Pack ? kForPack : kForSetup;
}

// Every OUT in `text` as the command's name for its output.
std::string WithOutput(std::string text, const char* output)
{
    // Each search starts again from the front, so output must not contain OUT itself or the loop
    // would not end; PACKAGE and SETUP do not. It also matches inside longer words, so help texts
    // must use capital OUT for the output alone.
    for (size_t at; (at = text.find("OUT")) != std::string::npos;)
        text.replace(at, 3, output);
    return text;
}

std::string MakeUsage(PackingCommand command)
{
    const bool pack = command == PackingCommand::Pack;
    const char* output = pack ? "PACKAGE" : "SETUP";
    // The texts with OUT named, kept while the help is laid out.
    std::vector<std::string> texts;
    // The help holds pointers into these strings. If the vector grew, its strings would move, and
    // short ones, which may keep their characters inside the object, would leave those pointers
    // dangling. Each option adds at most two strings, its value and its help, so room for three is
    // enough.
    texts.reserve(3 * (sizeof kOptions / sizeof *kOptions));
    auto named = [&](const char* text) {
        if (!text)
            return (const char*)nullptr;
        texts.push_back(WithOutput(text, output));
        return texts.back().c_str();
    };
    CommandHelp help{pack ? "pack" : "setup", nullptr,
                     pack ? "Packs the setup script, the licence, the uninstaller and every file "
                            "below DIR into the package PACKAGE. Without --uninstaller and without "
                            "the shipped one the package carries none, with a note."
                          : "Makes the setup program SETUP in one step: packs the setup script, "
                            "the licence, the uninstaller and every file below DIR, and embeds "
                            "the package into the installer stub.",
                     {},
                     "The shipped programs are looked for in <dir of tevo-build>/../share/tevo/\n"
                     "(x64: share/tevo/x64/).\n"};
    // An option of the other command is left out: --stub appears only in the help of setup.
    for (const PackingOption& o : kOptions)
        if (o.commands & Bit(command))
            help.options.push_back(
                {o.name, o.alias, named(o.value), o.required, o.orNext, named(o.help)});
    return RenderHelp(help);
}

}  // namespace

// Both texts are built on the first call and kept until the program ends, so callers may hold on
// to the pointer.
const char* PackingUsage(PackingCommand command)
{
    static const std::string pack = MakeUsage(PackingCommand::Pack);
    static const std::string setup = MakeUsage(PackingCommand::Setup);
    return (command == PackingCommand::Pack ? pack : setup).c_str();
}

int ParsePackingCommandLine(CommandLine& cl, int argc, char** argv, PackingCommand command)
{
    std::vector<std::string> valueOptions, flagOptions;
    for (const PackingOption& o : kOptions) {
        if (!(o.commands & Bit(command)))
            continue;
        // The alias goes into the same list as the long name but stays a name of its own: a value
        // given with -j is not found under --jobs, which is why ParseJobsOption asks for both.
        for (const char* name : {o.name, o.alias})
            if (name)
                (o.value ? valueOptions : flagOptions).push_back(name);
    }
    if (int rc = cl.Parse(argc, argv, valueOptions, flagOptions); rc != kGoOn)
        return rc;
    if (!cl.positional.empty())
        return cl.UsageError("unexpected argument " + cl.positional[0]);
    // Only the long name is asked for, so a required option must have no alias in the table. The
    // first missing one in table order is reported: without --script and -o, the message names
    // --script.
    for (const PackingOption& o : kOptions)
        if (o.required && !cl.Has(o.name))
            return cl.UsageError(std::string("missing ") + o.name);
    // The row after one with orNext must be its counterpart, as --no-uninstaller follows
    // --uninstaller. Keep such pairs together, and never set orNext on the last row, since i + 1
    // would then be past the end.
    for (size_t i = 0; i < sizeof kOptions / sizeof *kOptions; ++i) {
        const PackingOption& o = kOptions[i];
        if (o.orNext && cl.Has(o.name) && cl.Has(kOptions[i + 1].name))
            return cl.UsageError(std::string("give ") + o.name + " or " + kOptions[i + 1].name +
                                 ", not both");
    }
    // Before anything is read or coded: a result that cannot be written
    // would waste the whole run.
    std::string error;
    if (!CheckOutputFolder(cl.Value("-o"), error))
        return cl.Fail(error);
    return kGoOn;
}

// Leaves jobs as the caller set it when neither spelling is given.
int ParseJobsOption(const CommandLine& cl, unsigned& jobs)
{
    if (cl.Has("--jobs") && cl.Has("-j"))
        return cl.UsageError("give --jobs or -j, not both");
    const char* name = cl.Has("-j") ? "-j" : "--jobs";
    if (!cl.Has(name))
        return kGoOn;
    std::string text = cl.Value(name);
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an older error would
    // look like a bad number.
    errno = 0;
    // A leading minus is refused here because strtoul accepts it and wraps the value: -2 would
    // become a huge count.
    unsigned long v = text.empty() || text[0] == '-' ? 0 : strtoul(text.c_str(), &end, 10);
    // The order matters: end is still null when strtoul was not called, but v is then 0 and the
    // test stops before reading *end. For 4x, v is 4 and *end is the x, so it is refused. The
    // upper limit matters where unsigned long has 64 bits, as jobs is only unsigned.
    if (errno || v == 0 || v > 0xFFFFFFFFu || *end)
        return cl.UsageError(std::string(name) + " needs a number of threads, 1 or more");
    // Each thread holds its own window and segment: past a few per core they
    // only take memory, so a slip of the finger costs nothing.
    const unsigned long ceiling = 4ul * DefaultJobs();
    // With a default of 8 jobs the ceiling is 32, so 100000 runs as 32 while 32 itself passes
    // without a note.
    if (v > ceiling) {
        cl.Warn("note: " + std::string(name) + " " + text + " lowered to " +
                std::to_string(ceiling) + " (4 threads per core); more would only take memory");
        v = ceiling;
    }
    jobs = unsigned(v);
    return kGoOn;
}

// Without --arch the caller's value stays, so arch must hold the default beforehand.
int ParseArchOption(const CommandLine& cl, ProgramArch& arch)
{
    if (cl.Has("--arch") && !ParseProgramArch(cl.Value("--arch"), arch))
        return cl.UsageError("--arch must be x86 or x64");
    return kGoOn;
}
