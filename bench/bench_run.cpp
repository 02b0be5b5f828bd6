#include "bench/bench_run.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>

#include "bench/bench_corpus.h"
#include "bench/bench_table.h"

namespace fs = std::filesystem;

namespace {

// A monotonic clock, so setting the system time during a run cannot distort the difference.
double WallSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

}  // namespace

// The peak memory comes from GNU time: a child forked from this large
// process would count this process's pages as its own.
ToolRun Run(std::vector<std::string> args, const std::string& input, const std::string& stdoutPath,
            const std::string& output)
{
    ToolRun r;
    std::string peakFile = output + ".peak";
    args.insert(args.begin(), {"/usr/bin/time", "-f", "%M %U %S", "-o", peakFile});
    double start = WallSeconds();
    pid_t pid = fork();
    if (pid == 0) {
        if (!input.empty()) {
            int in = open(input.c_str(), O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0)
                _exit(127);
        }
        int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) < 0)
            _exit(127);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp fails. _exit leaves the stdio buffers copied from the parent
        // unflushed, where exit could print pending table rows twice.
        _exit(127);
    }
    int status = 0;
    // Without a child to wait for, the default result goes back with `ok` false.
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return r;
    r.seconds = WallSeconds() - start;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream peak(peakFile);
    double user = 0, system = 0;
    peak >> r.peakBytes >> user >> system;
    // GNU time reports the peak in units of 1024 bytes.
    r.peakBytes *= 1024;
    r.cpuSeconds = user + system;
    std::error_code ec;
    r.outputBytes = double(fs::file_size(output, ec));
    if (!r.ok)
        fprintf(stderr, "tevo-bench: %s failed (is it installed?)\n", args[6].c_str());
    return r;
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write((const char*)bytes.data(), std::streamsize(bytes.size()));
}

double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

std::string MB(double bytes)
{
    return Fmt("%.1f MB", bytes / 1e6);
}

std::string MBps(double bytes, double seconds)
{
    return Fmt("%.1f MB/s", bytes / seconds / 1e6);
}

fs::path WriteCorpusFolder(const std::vector<CorpusFile>& corpus)
{
    char name[] = "/tmp/tevo-bench-XXXXXX";
    if (!mkdtemp(name))
        return {};
    fs::path dir = name;
    fs::create_directories(dir / "files");
    for (size_t i = 0; i < corpus.size(); ++i) {
        const CorpusFile& f = corpus[i];
        // The index keeps files of the same name from different folders from overwriting each
        // other.
        Write(dir / "files" / (std::to_string(i) + "-" + fs::path(f.path).filename().string()),
              f.bytes);
    }
    return dir;
}

void WriteBenchScript(const fs::path& dir)
{
    Write(dir / "script.txt",
          std::vector<uint8_t>{'a', 'p', 'p', 'n', 'a', 'm', 'e', '=', 'B', '\n'});
}
