#pragma once
// Test-only: one table of file paths that the install step and `tevo-build
// extract` both run, so that both write each file at the same place (the
// path rules live in package/file_entry.h and package/safe_path.h).
#include <string>

namespace pathcases {

struct InstallPathCase {
    std::string path;         // the path node's data
    bool terminated;          // with its zero byte, as the builder writes it
    const char* installedAs;  // below the install directory, '/'-separated; null: refused
};

inline const InstallPathCase kInstallPathCases[] = {
    {"readme.txt", true, "readme.txt"},
    {"data\\a.dat", true, "data/a.dat"},
    {"\\top.txt", true, "top.txt"},  // one leading backslash: the top of the folder
    {"deep\\er\\x.bin", true, "deep/er/x.bin"},
    {"no-zero.txt", false, "no-zero.txt"},  // read within its size
    {"sub\\no-zero", false, "sub/no-zero"},
    {"..\\evil.txt", true, nullptr},
    {"a\\..\\..\\evil.txt", true, nullptr},
    {"C:\\evil.txt", true, nullptr},
    {"\\\\server\\share\\evil.txt", true, nullptr},
    {"a:stream", true, nullptr},
    {"..", false, nullptr},
};

// A written path as Windows resolves it: separators of either kind, empty
// and "." parts dropped, joined with '/'.
inline std::string Resolved(const std::string& path)
{
    std::string out, part;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (!part.empty() && part != ".")
                out += (out.empty() ? "" : "/") + part;
            part.clear();
        } else {
            part += path[i];
        }
    }
    return out;
}

}  // namespace pathcases
