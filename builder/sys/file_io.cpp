/*
 * Reads and writes whole files for the builder, reporting failures as one line with the path and
 * the system's reason. There are two ways to write: WriteFileAtomically fills a temporary file and
 * renames it, while WriteFileCreatingFolders makes the parent folders and writes straight to the
 * final name. The overloads of each funnel into one implementation, and both send their bytes
 * through WriteAll.
 */
#include "builder/sys/file_io.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "builder/sys/file_system_calls.h"

namespace {

// Reads errno, so it must run right after the failing call, before another call can change it.
std::string Problem(const std::string& path, const char* what)
{
    return path + ": " + what + ": " + strerror(errno);
}

// write may take fewer bytes than asked or be interrupted by a signal, so this goes on until
// nothing is left.
bool WriteAll(int fd, const uint8_t* bytes, size_t n)
{
    while (n > 0) {
        ssize_t done = write(fd, bytes, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += done;
        n -= size_t(done);
    }
    return true;
}

// Makes each folder that ends at a separator, outermost first: "out/a/b.txt" makes "out", then
// "out/a", and leaves the last part alone. Starting at index 1 passes over the leading "/" of an
// absolute path.
bool MakeFolders(const std::string& path, std::string& error)
{
    for (size_t slash = 1; slash < path.size(); ++slash) {
        if (!IsHostPathSeparator(path[slash]))
            continue;
        std::string folder = path.substr(0, slash);
        if (!MakeFolder(folder.c_str())) {
            error = Problem(folder, "cannot create folder");
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    // A FIFO or device is refused without being opened: opening a FIFO
    // waits for a writer, reading a device may never end.
    struct stat st;
    // A failing stat is let through, so that the open below reports the reason.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    int fd = OpenForReading(path.c_str());
    if (fd < 0) {
        error = Problem(path, "cannot open");
        return false;
    }
    // Checked again on the open descriptor, because the path may have come to name something else
    // since the first stat.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        close(fd);
        return false;
    }
    if (uint64_t(st.st_size) > kMaxPackageBytes) {
        error = path + ": larger than 4 GiB, which a package cannot hold";
        close(fd);
        return false;
    }
    bytes.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 before the expected size means the file has become shorter. Bytes added
        // after fstat are not read.
        if (n <= 0) {
            error = n < 0 ? Problem(path, "cannot read") : path + ": file shrank while being read";
            close(fd);
            return false;
        }
        got += size_t(n);
    }
    close(fd);
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<ByteSpan>& spans,
                         std::string& error)
{
    // The temporary file is in the same folder, so the rename stays within one file system.
    // mkstemp overwrites the X's in `temp` with the name it chose.
    std::string temp = path + ".tmp-XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        error = Problem(path, "cannot create a temporary file beside it");
        return false;
    }
    bool ok = true;
    for (const auto& span : spans)
        ok = ok && WriteAll(fd, span.bytes, span.size);
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    ok = ok && FlushToDisk(fd);
    if (!ok)
        error = Problem(path, "cannot write");
    // close runs whether or not writing worked. Its own failure is reported when no earlier error
    // has been, since some write errors show up only here.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = Problem(path, "cannot write");
    }
    // Done before the rename, so the file already has its ordinary mode when it appears under the
    // final name.
    if (ok && !GivePlainFileMode(temp.c_str())) {
        ok = false;
        error = Problem(path, "cannot set permissions");
    }
    if (ok && !ReplaceFileWith(temp.c_str(), path.c_str())) {
        ok = false;
        error = Problem(path, "cannot rename the temporary file into place");
    }
    // Removes just the temporary file; after a failure an older file at `path` is still as it was.
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

bool WriteFileAtomically(const std::string& path, const std::vector<std::vector<uint8_t>>& pieces,
                         std::string& error)
{
    std::vector<ByteSpan> spans;
    for (const std::vector<uint8_t>& piece : pieces)
        spans.push_back({piece.data(), piece.size()});
    return WriteFileAtomically(path, spans, error);
}

// Opening empties an existing file, and a failure part way leaves the bytes written so far. Use
// WriteFileAtomically where the old contents must survive.
bool WriteFileCreatingFolders(const std::string& path,
                              const std::function<bool(const PieceWriter& write)>& produce,
                              std::string& error)
{
    if (!MakeFolders(path, error))
        return false;
    int fd = CreateForWriting(path.c_str());
    if (fd < 0) {
        error = Problem(path, "cannot create");
        return false;
    }
    // Tells a failed write, whose error is set here, from `produce` stopping by itself, whose
    // error is left as it set it.
    bool written = true;
    bool ok = produce([&](const uint8_t* bytes, size_t n) {
        written = WriteAll(fd, bytes, n);
        return written;
    });
    if (!written)
        error = Problem(path, "cannot write");
    if (close(fd) != 0 && ok) {
        ok = false;
        error = Problem(path, "cannot write");
    }
    return ok;
}

bool WriteFileCreatingFolders(const std::string& path, const uint8_t* bytes, size_t n,
                              std::string& error)
{
    return WriteFileCreatingFolders(
        path, [&](const PieceWriter& write) { return write(bytes, n); }, error);
}

bool WriteFileCreatingFolders(const std::string& path, const std::vector<uint8_t>& bytes,
                              std::string& error)
{
    return WriteFileCreatingFolders(path, bytes.data(), bytes.size(), error);
}
