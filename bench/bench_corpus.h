#pragma once
#include <stdint.h>
#include <string>
#include <vector>

struct CorpusFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// The benchmark corpus, fixed by rule so every run on the same system sees
// the same bytes: the Windows DLLs Wine installs, sorted by name, every 8th
// one of at most 4 MiB until 50 MB are in, then every licence text in
// /usr/share/common-licenses (sorted, symbolic links skipped).
std::vector<CorpusFile> LoadCorpus();
