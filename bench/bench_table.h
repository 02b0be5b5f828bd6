#pragma once
#include <stdio.h>

#include <string>

// One row of tevo-bench's table: a figure of ours against its baseline.
inline void Row(const char* what, const char* ours, const char* theirs, double ratio,
                const char* goal)
{
    printf("%-44s %14s %14s %9.3f   %s\n", what, ours, theirs, ratio, goal);
}

inline std::string Fmt(const char* format, double v)
{
    char buf[96];
    snprintf(buf, sizeof buf, format, v);
    return buf;
}
