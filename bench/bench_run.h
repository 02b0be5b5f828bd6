#pragma once
// Running a whole program for a row of tevo-bench: its wall-clock time, its
// peak memory and the size of what it made.
#include <stdint.h>

#include <filesystem>
#include <string>
#include <vector>

// What pack and setup are said to need beyond the package in the default,
// second format (docs/builder.md, "Threads and memory"): about 0.9 GB, as
// measured on large inputs, for the window and a segment of text and the
// match finder's index, and 60 MB per thread for a chunk's matches and parse.
const double kStatedBytes = 0.9e9;
const double kStatedBytesPerThread = 60e6;

struct ToolRun {
    bool ok = false;
    double seconds = 0;     // wall clock
    double cpuSeconds = 0;  // user and system time of the program and its children
    double peakBytes = 0;
    double outputBytes = 0;
};

// Runs a program with stdin from `input` (if any) and stdout into `stdoutPath`;
// `output` is the file whose size counts as its result.
ToolRun Run(std::vector<std::string> args, const std::string& input, const std::string& stdoutPath,
            const std::string& output);

// The processor time this process has used, in seconds.
double CpuSeconds();

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

std::string MB(double bytes);
// "12.3 MB/s".
std::string MBps(double bytes, double seconds);

struct CorpusFile;
// A new folder below /tmp with the corpus in its subfolder "files" (each file
// under its index and name, as pack reads a product's folder); empty when the
// folder cannot be made.
std::filesystem::path WriteCorpusFolder(const std::vector<CorpusFile>& corpus);
// The benchmarks' setup script, "appname=B", as DIR/script.txt.
void WriteBenchScript(const std::filesystem::path& dir);
