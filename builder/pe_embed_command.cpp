// tevo-build embed: stub + package -> setup program.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "builder/pe_resources.h"

namespace {

namespace fs = std::filesystem;

// Goes to stdout for --help and to stderr, below the reason, after a usage error.
const char kUsage[] =
    "usage: tevo-build embed --stub STUB PACKAGE -o SETUP\n"
    "\n"
    "Makes the setup program SETUP from the installer stub STUB and PACKAGE\n"
    "(made by 'tevo-build pack'). The package becomes the stub's resource\n"
    "\"BIN\" #101 (language 1033), replacing any earlier one; every other\n"
    "resource of the stub is kept. SETUP is replaced only when complete.\n"
    "\n"
    "options:\n"
    "  --stub FILE          the installer stub (tevo-stub.exe)\n"
    "  -o, --output FILE    the setup program to write\n"
    "  -h, --help           show this help\n";

// Returns the exit code, so that callers can report and leave in one statement; 2 stands for a
// wrong command line and 1, from InputError, for a file that cannot be used.
int UsageError(const std::string& why) {
  std::fprintf(stderr, "tevo-build embed: %s\n\n%s", why.c_str(), kUsage);
  return 2;
}

int InputError(const std::string& file, const std::string& why) {
  std::fprintf(stderr, "tevo-build embed: %s: %s\n", file.c_str(), why.c_str());
  return 1;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  // Opening a directory for reading can succeed on some systems and fail only later, so it is
  // ruled out first. If the check itself fails it yields false, and the open below reports the
  // problem.
  if (fs::is_directory(path, ec)) {
    error = "is a directory";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  // Stream buffer iterators take the bytes as they are; formatted input would skip whitespace.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "read error";
    return false;
  }
  return true;
}

// Writes next to the target and renames over it, so SETUP is either the old
// file or the complete new one, never a torn write.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, fs::perms perms,
                         std::string& error) {
  std::random_device random;
  // The temporary file sits in the target's own folder because a rename is only atomic within one
  // file system. The random suffix keeps parallel runs apart.
  const std::string temp = path + ".tmp-" + std::to_string(random());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = std::string("cannot create: ") + std::strerror(errno);
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so a full disk may show only now. The destructor
    // would hide that error, and a short file would be renamed over the target.
    out.close();
    if (!out) {
      error = "write error (disk full?)";
      std::remove(temp.c_str());
      return false;
    }
  }
  std::error_code ec;
  // Done before the rename, so the target never appears without its permissions. The rename sets
  // ec anew, so a failure here does not count as a failed replacement.
  fs::permissions(temp, perms, ec);  // best effort: keep the stub's executable bits
  fs::rename(temp, path, ec);
  if (ec) {
    error = "cannot replace: " + ec.message();
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

struct EmbedArgs {
  std::string stub, package, output;
};

// Returns 0 when parsed, 2 after reporting a usage error, -1 for --help.
int ParseArgs(int argc, char** argv, EmbedArgs& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Accepts both "--stub=FILE" and "--stub FILE". True means that the option matched, even
    // without a value; `into` is then empty and the caller reports it. For "--stub=a.exe" the
    // prefix is 7 characters long and "a.exe" remains.
    auto value = [&](const char* option, std::string& into) -> bool {
      const std::string prefix = std::string(option) + "=";
      if (arg.compare(0, prefix.size(), prefix) == 0) {
        into = arg.substr(prefix.size());
        return true;
      }
      if (arg != option) return false;
      if (i + 1 >= argc) {
        into.clear();
        return true;
      }
      // Moves the loop's own index, captured by reference, so the value is not parsed again as an
      // argument.
      into = argv[++i];
      return true;
    };
    if (arg == "-h" || arg == "--help") return -1;
    if (value("--stub", args.stub)) {
      if (args.stub.empty()) return UsageError("--stub needs a file");
    } else if (value("-o", args.output) || value("--output", args.output)) {
      if (args.output.empty()) return UsageError(arg + " needs a file");
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not get here; it counts as the package's name.
      return UsageError("unknown option " + arg);
    } else if (!args.package.empty()) {
      return UsageError("only one package can be embedded (got " + args.package + " and " + arg + ")");
    } else {
      args.package = arg;
    }
  }
  if (args.stub.empty()) return UsageError("missing --stub STUB");
  if (args.package.empty()) return UsageError("missing PACKAGE");
  if (args.output.empty()) return UsageError("missing -o SETUP");
  return 0;
}

}  // namespace

// Checks the inputs from cheap to costly and writes last, so a failure before the write leaves an
// existing SETUP untouched. Returns 0 on success or help, 1 for a bad file and 2 for bad usage.
int RunEmbedCommand(int argc, char** argv) {
  EmbedArgs args;
  const int parsed = ParseArgs(argc, argv, args);
  if (parsed == -1) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // ParseArgs has already printed the reason.
  if (parsed != 0) return parsed;

  std::vector<uint8_t> stub, package, setup;
  std::string error;
  if (!ReadWholeFile(args.stub, stub, error)) return InputError(args.stub, error);
  if (!ReadWholeFile(args.package, package, error)) return InputError(args.package, error);
  if (package.empty()) return InputError(args.package, "is empty, not a package");
  // A package that is itself a PE file most likely means STUB and PACKAGE were exchanged, which
  // deserves a clearer message than the warning below.
  if (LooksLikePE(package)) return InputError(args.package, "is a Windows program, not a package (arguments swapped?)");
  // The size test comes first because memcmp reads four bytes. A different start only gives a
  // warning, and the package is still embedded.
  if (package.size() < 4 || std::memcmp(package.data(), "tEvo", 4) != 0) {
    std::fprintf(stderr, "tevo-build embed: warning: %s: does not start with \"tEvo\"; the installer will not read it\n",
                 args.package.c_str());
  }
  // The error describes the stub without naming it, so the stub's path is added here.
  if (!EmbedPackage(stub, package, setup, error)) return InputError(args.stub, error);

  std::error_code ec;
  const fs::perms perms = fs::status(args.stub, ec).permissions();
  if (!WriteFileAtomically(args.output, setup, perms, error)) return InputError(args.output, error);
  std::printf("%s: %zu bytes (package %zu bytes)\n", args.output.c_str(), setup.size(), package.size());
  return 0;
}
