/*
 * Finds a program shipped with tevo-build by trying its file name in a list of folders and taking
 * the first regular file. The list follows from the running executable's own path: the build
 * tree's folders come first when it runs from there, then share/tevo beside its bin folder. The
 * architecture chooses the folders, with no second try in those of the other one, and the
 * architecture of the file found is left for the caller to check.
 */
#include "builder/shipped_programs.h"

#include <sys/stat.h>

#include "builder/sys/executable_path.h"

// Set by the build for the copy of tevo-build it makes in its own tree: the
// tree's folder and the folders holding its i686 and its x86_64 Windows
// programs ('|'-separated).
#ifndef TEVO_BUILD_TREE
#define TEVO_BUILD_TREE ""
#endif
#ifndef TEVO_BUILD_TREE_PROGRAMS
#define TEVO_BUILD_TREE_PROGRAMS ""
#endif
#ifndef TEVO_BUILD_TREE_PROGRAMS_X64
#define TEVO_BUILD_TREE_PROGRAMS_X64 ""
#endif

namespace {

bool IsSeparator(char c)
{
#ifdef _WIN32
    if (c == '\\')
        return true;
#endif
    return c == '/';
}

std::string FolderOf(const std::string& path)
{
    size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1]))
        --end;
    // Stopping at 1 keeps the root: /usr/bin gives /usr, but /usr gives / and not an empty string.
    while (end > 1 && IsSeparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RunsFromBuildTree(const std::string& executable)
{
    const std::string tree = TEVO_BUILD_TREE;
    // The separator after the prefix matters: with the tree /b/tevo, a program in /b/tevo2 must
    // not count as inside it. The size test comes first so that this index is valid.
    return !tree.empty() && executable.size() > tree.size() &&
           executable.compare(0, tree.size(), tree) == 0 && IsSeparator(executable[tree.size()]);
}

}  // namespace

std::string InstalledDataFolder()
{
    std::string executable = ExecutablePath();
    if (executable.empty())
        return std::string();
    // <prefix>/bin/tevo-build -> <prefix>/share/tevo
    return FolderOf(FolderOf(executable)) + "/share/tevo";
}

std::vector<std::string> ShippedProgramFolders(ProgramArch arch)
{
    const bool x64 = arch == ProgramArch::X64;
    std::vector<std::string> folders;
    if (RunsFromBuildTree(ExecutablePath())) {
        std::string list = x64 ? TEVO_BUILD_TREE_PROGRAMS_X64 : TEVO_BUILD_TREE_PROGRAMS;
        // Empty parts are skipped: "a||b" gives a and b, and an empty list gives nothing, as start
        // moves to 1 and ends the loop.
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find('|', start);
            if (end == std::string::npos)
                end = list.size();
            if (end > start)
                folders.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    std::string data = InstalledDataFolder();
    if (!data.empty())
        folders.push_back(x64 ? data + "/x64" : data);
    return folders;
}

// Sets path only on success and error only on failure, so the other one keeps its former value.
bool FindShippedProgram(const std::string& name, std::string& path, std::string& error,
                        ProgramArch arch)
{
    std::vector<std::string> folders = ShippedProgramFolders(arch);
    std::string lookedIn;
    for (const std::string& folder : folders) {
        std::string candidate = folder + "/" + name;
        if (IsRegularFile(candidate)) {
            path = candidate;
            return true;
        }
        lookedIn += (lookedIn.empty() ? "" : ", ") + folder;
    }
    error = std::string("no ") + (arch == ProgramArch::X64 ? "64-bit " : "") + name +
            " found (looked in " +
            (lookedIn.empty() ? "no folder: the program's own path is unknown" : lookedIn) + ")";
    return false;
}
