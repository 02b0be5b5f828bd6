#pragma once
// Test-only: a temporary current folder for tests that write and read real
// logs and files under Windows paths. There a path such as
// "C:\P\App\uninstall.inf" is one plain file name, so the installer's and
// the uninstaller's code meet in real files with the paths of a real system.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace logtest {

struct TempCurrentFolder {
    std::string folder;
    std::string previous;

    TempCurrentFolder()
    {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            previous = cwd;
        char pattern[] = "/tmp/tevo-log-test-XXXXXX";
        if (mkdtemp(pattern) && chdir(pattern) == 0)
            folder = pattern;
    }
    ~TempCurrentFolder()
    {
        for (const std::string& name : Entries())
            remove(name.c_str());
        if (!previous.empty() && chdir(previous.c_str()) != 0)
            perror("chdir");
        rmdir(folder.c_str());
    }
    // The names in the folder; with `filesOnly`, only the regular files.
    static std::vector<std::string> Entries(bool filesOnly = false)
    {
        std::vector<std::string> names;
        DIR* dir = opendir(".");
        while (dir) {
            dirent* entry = readdir(dir);
            if (!entry)
                break;
            std::string name = entry->d_name;
            struct stat info;
            if (name == "." || name == ".." || stat(name.c_str(), &info) != 0)
                continue;
            if (!filesOnly || S_ISREG(info.st_mode))
                names.push_back(name);
        }
        if (dir)
            closedir(dir);
        return names;
    }
};

inline std::string ReadFile(const std::string& path)
{
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    for (int c; f && (c = fgetc(f)) != EOF;)
        bytes.push_back((char)c);
    if (f)
        fclose(f);
    return bytes;
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
}

}  // namespace logtest
