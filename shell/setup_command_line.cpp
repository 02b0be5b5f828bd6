/*
 * Splits a setup's command line into switches and an optional install folder, in one pass and
 * without copying. The program name is skipped first; then each argument sets a flag, until "/D="
 * takes the rest of the line and ends the loop.
 */
#include "shell/setup_command_line.h"

#include "shared/command_line_text.h"

const char SETUP_USAGE_TEXT[] =
    "setup [/S] [/D=folder]\n/S: no window\n/D=: install folder, last, no quotes\n"
    "Exit: 0 installed, 1 failed, 2 cancelled, 3 usage";

// The argument starting at p is exactly this word (ASCII case ignored).
static bool ArgumentIs(const char* p, char slashLetter)
{
    // '?' already has bit 0x20 set, so folding the case leaves it as it is.
    return p[0] == '/' && (p[1] | 0x20) == (slashLetter | 0x20) && (!p[2] || IsBlank(p[2]));
}

SetupCommandLine ParseSetupCommandLine(const char* line)
{
    SetupCommandLine result;
    if (!line)
        return result;
    for (const char* p = SkipBlanks(SkipProgramPath(SkipBlanks(line))); *p; p = SkipBlanks(p)) {
        // Tools that quote an argument holding blanks quote "/D=..." whole.
        const bool quoted = *p == '"';
        const char* d = p + quoted;
        if (d[0] == '/' && (d[1] | 0x20) == 'd' && d[2] == '=') {
            const char* end = d + 3;
            while (*end)
                ++end;
            // Stopping at d + 3 lets a bare "/D=" give an empty folder that is not null.
            while (end > d + 3 && IsBlank(end[-1]))
                --end;
            if (quoted && end > d + 3 && end[-1] == '"') {
                --end;
                while (end > d + 3 && IsBlank(end[-1]))
                    --end;
            }
            // Points into the caller's line, which must outlive the result.
            result.folder = d + 3;
            result.folderLength = (uint32_t)(end - result.folder);
            break;
        }
        if (ArgumentIs(p, 's'))
            result.silent = true;
        else if (ArgumentIs(p, '?'))
            result.usage = true;
        else
            result.unknown = true;
        while (*p && !IsBlank(*p))
            ++p;
    }
    return result;
}
