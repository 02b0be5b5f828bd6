#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "builder/pack/package_writer.h"
#include "builder/pack/progress_line.h"

// The number of threads `pack` uses when not told: one per core.
unsigned DefaultJobs();

// Codes package nodes on several threads, segment by segment, and hands them
// to the writer in the order they were added, so the package is the same for
// any number of threads and any timing. Files are read when their turn comes
// and released once written; only a bounded stretch of them is held at once.
class PackQueue {
public:
    PackQueue(PackageWriter& writer, unsigned jobs);
    // A node whose data is in memory.
    void Add(uint32_t key, std::vector<uint8_t> data, uint32_t childCount, const std::string& what);
    // A node holding the file at `path` (of `size` bytes when scanned). Files
    // count on the progress line.
    void AddFile(uint32_t key, const std::string& path, uint64_t size, uint32_t childCount);
    // Codes and writes every node added, showing progress if given. On failure
    // `error` names the file and the problem.
    bool Run(ProgressLine* progress, std::string& error);

private:
    class Coding;
    class SolidCoding;
    // The second format: the nodes coded as one text, through the
    // encoder's window, each written once its block is done.
    bool RunSolid(ProgressLine* progress, std::string& error);
    struct Entry {
        uint32_t key;
        uint32_t childCount;
        std::string what;
        std::string path;  // empty: the data is in memory
        uint64_t size;
        std::vector<uint8_t> data;
    };
    PackageWriter& writer_;
    unsigned jobs_;
    std::vector<Entry> entries_;
};
