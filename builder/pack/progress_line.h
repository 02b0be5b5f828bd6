#pragma once
#include <stdint.h>
#include <stdio.h>

#include <chrono>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

// A self-overwriting status line on stderr, shown only when stderr is a
// terminal and the work has taken more than a second.
struct ProgressLine {
    bool enabled = isatty(2) != 0;
    bool shown = false;
    double started = Now();
    double lastShown = 0;

    static double Now()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Update(size_t filesDone, size_t files, uint64_t bytesDone, uint64_t bytes)
    {
        if (!enabled)
            return;
        double now = Now();
        if (now - started < 1.0 || now - lastShown < 0.2)
            return;
        lastShown = now;
        shown = true;
        fprintf(stderr, "\rpacking: %zu/%zu files, %.1f/%.1f MB", filesDone, files, bytesDone / 1e6,
                bytes / 1e6);
        // The rate so far gives the time left, once there is a rate to go by.
        if (bytesDone > 0 && bytesDone < bytes) {
            unsigned left =
                unsigned((now - started) * double(bytes - bytesDone) / double(bytesDone) + 0.5);
            fprintf(stderr, ", %u:%02u left", left / 60, left % 60);
        }
        fputs("   ", stderr);  // covers a longer line before
        fflush(stderr);
    }
    void Finish()
    {
        if (shown)
            fputc('\n', stderr);
        shown = false;
    }
};
