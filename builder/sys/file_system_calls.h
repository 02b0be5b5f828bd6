// The few file-system calls whose form differs between POSIX and Windows,
// so the builder's file code reads the same on both. Windows: the ANSI
// (system code page) names, binary mode, and a rename that replaces.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <direct.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifndef O_BINARY
#define O_BINARY 0
#endif

// The host's own separators, for the files the builder reads and writes;
// a package path's separators are the installer's IsPathSeparator.
inline bool IsHostPathSeparator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

inline int OpenForReading(const char* path)
{
    return open(path, O_RDONLY | O_BINARY);
}

inline int CreateForWriting(const char* path)
{
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0666);
}

// Forces written data to the disk before the file is renamed into place.
inline bool FlushToDisk(int fd)
{
#ifdef _WIN32
    return _commit(fd) == 0;
#else
    return fsync(fd) == 0;
#endif
}

// True when the folder was made or is there already (also a drive, "C:").
inline bool MakeFolder(const char* path)
{
#ifdef _WIN32
    if (path[0] && path[1] == ':' && !path[2])
        return true;  // stat cannot tell about "C:"
    if (_mkdir(path) == 0)
        return true;
#else
    if (mkdir(path, 0777) == 0)
        return true;
#endif
    int made = errno;
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    errno = made;
    return false;
}

// Renames `from` to `to`, replacing a file of that name in one step.
inline bool ReplaceFileWith(const char* from, const char* to)
{
#ifdef _WIN32
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
#else
    return rename(from, to) == 0;
#endif
}

// mkstemp makes a private file; give it the mode a plain create would.
inline bool GivePlainFileMode(const char* path)
{
#ifdef _WIN32
    (void)path;  // Windows files have no such mode bits.
    return true;
#else
    mode_t mask = umask(0);
    umask(mask);
    return chmod(path, 0666 & ~mask) == 0;
#endif
}

// stat without following a symbolic link, where the system has them.
inline int StatLink(const char* path, struct stat* st)
{
#ifdef _WIN32
    return stat(path, st);
#else
    return lstat(path, st);
#endif
}

inline bool IsSymbolicLink(const struct stat& st)
{
#ifdef _WIN32
    (void)st;
    return false;
#else
    return S_ISLNK(st.st_mode);
#endif
}

// Which file a path names, by device and inode (volume and file index on
// Windows): two paths name one file exactly when these are equal.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity& o) const { return device == o.device && index == o.index; }
};

inline bool IdentifyFile(const char* path, FileIdentity& id)
{
#ifdef _WIN32
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok)
        return false;
    id.device = info.dwVolumeSerialNumber;
    id.index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
#else
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    id.device = uint64_t(st.st_dev);
    id.index = uint64_t(st.st_ino);
    return true;
#endif
}

// The absolute form of an existing path, with every link followed where
// the system has links. False when the path cannot be resolved.
inline bool ResolvePath(const char* path, std::string& resolved)
{
#ifdef _WIN32
    char full[MAX_PATH * 4];
    if (!_fullpath(full, path, sizeof full))
        return false;
#else
    char full[PATH_MAX];
    if (!realpath(path, full))
        return false;
#endif
    resolved = full;
    return true;
}
