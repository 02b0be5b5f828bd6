/*
 * Picks files from two folders by name and size alone and reads each picked one whole into memory.
 * The listing is sorted before anything is chosen, because directory order is unspecified and the
 * stride over the DLLs would otherwise land on different files.
 */
#include "bench/bench_corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

const char kDllFolder[] = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
const char kLicenceFolder[] = "/usr/share/common-licenses";
const uint64_t kDllBytes = 50000000;
const uint64_t kLargestDll = 4u << 20;
const size_t kDllStride = 8;

std::vector<fs::path> SortedRegularFiles(const char* folder, const char* extension)
{
    std::vector<fs::path> files;
    // A folder that cannot be opened gives an empty list instead of an exception, so a machine
    // without Wine still gets the licence texts.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (e.is_symlink() || !e.is_regular_file())
            continue;
        if (extension && e.path().extension() != extension)
            continue;
        files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

CorpusFile Load(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {path.string(), std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                                std::istreambuf_iterator<char>())};
}

}  // namespace

std::vector<CorpusFile> LoadCorpus()
{
    std::vector<CorpusFile> corpus;
    uint64_t dllBytes = 0;
    std::vector<fs::path> dlls;
    for (const fs::path& p : SortedRegularFiles(kDllFolder, ".dll"))
        if (fs::file_size(p) <= kLargestDll)
            dlls.push_back(p);
    // The total is tested before a file is added, so the last one can carry it past 50,000,000 by
    // up to 4 MiB.
    for (size_t i = 0; i < dlls.size() && dllBytes < kDllBytes; i += kDllStride) {
        corpus.push_back(Load(dlls[i]));
        dllBytes += corpus.back().bytes.size();
    }
    for (const fs::path& p : SortedRegularFiles(kLicenceFolder, nullptr))
        corpus.push_back(Load(p));
    return corpus;
}
