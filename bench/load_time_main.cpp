// tevo-load-time: how long the installer's package load takes on this host,
// for bench/wine-startup. It reads a package file into memory (not timed:
// the script times reading the setup file itself), then descrambles and
// expands it with the installer's own load and checks it, several times, and prints the
// best wall-clock time together with the package's stored and expanded size.
//
//   tevo-load-time PACKAGE [REPEAT]
//   -> seconds=0.123456 stored=4567 expanded=12345
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <vector>

#include "package/package_acceptance.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/tree_load.h"

static double Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

static bool ReadWhole(const char* path, std::vector<uint8_t>* bytes)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    uint8_t chunk[1 << 16];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

// Every node's data as loaded: what the installer holds once it has started.
static uint64_t ExpandedSize(const PackageNode& node)
{
    uint64_t total = node.Size();
    for (uint32_t i = 0; i < node.childCount; ++i) {
        if (node.ChildAt(i))
            total += ExpandedSize(*node.ChildAt(i));
    }
    return total;
}

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || strcmp(argv[1], "--help") == 0) {
        fprintf(argc == 2 ? stdout : stderr,
                "usage: tevo-load-time PACKAGE [REPEAT]\n"
                "Loads PACKAGE (descramble and expand) REPEAT times (default 3) and prints\n"
                "the best wall-clock time, the stored and the expanded size.\n");
        return argc == 2 ? 0 : 2;
    }
    int repeat = argc == 3 ? atoi(argv[2]) : 3;
    if (repeat < 1) {
        fprintf(stderr, "tevo-load-time: REPEAT must be at least 1\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWhole(argv[1], &bytes) || bytes.size() > 0xFFFFFFFFu) {
        fprintf(stderr, "tevo-load-time: %s: cannot read\n", argv[1]);
        return 1;
    }
    double best = 0;
    uint64_t expanded = 0;
    for (int i = 0; i < repeat; ++i) {
        double start = Now();
        PackageReader reader;
        PackageNode root;
        LoadReport report;
        // As the installer starts: the load and the checksum (of the
        // expanded nodes, or in the streamed form of the stored bytes).
        bool ok = LoadAndJudgePackage(reader, root, bytes.data(), (uint32_t)bytes.size(),
                                      &report) == PACKAGE_ACCEPTED;
        double seconds = Now() - start;
        if (!ok) {
            char text[300];
            DescribeLoadFailure(report, text, sizeof text);
            fprintf(stderr, "tevo-load-time: %s: %s\n", argv[1], text);
            return 1;
        }
        expanded = ExpandedSize(root);
        if (i == 0 || seconds < best)
            best = seconds;
    }
    printf("seconds=%.6f stored=%zu expanded=%llu\n", best, bytes.size(),
           (unsigned long long)expanded);
    return 0;
}
