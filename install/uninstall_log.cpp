#include "install/uninstall_log.h"

#include <stdio.h>
#include <string.h>

#include "shared/uninstall_log_format.h"

// Every record ends in CR LF. Windows gets it from the C runtime's text
// mode, as the uninstaller expects of a text file; other systems have no
// text mode, so the same bytes are written there directly.
#ifdef _WIN32
static const char LOG_MODE[] = "wt";
static const char LOG_EOL[] = "\n";
#else
static const char LOG_MODE[] = "wb";
static const char LOG_EOL[] = "\r\n";
#endif

static const char LOG_NAME[] = "\\" LOG_FILE_NAME;

// One log per run, so one place for its state.
static char g_logPath[LOG_PATH_SIZE] = "";
static FILE* g_logStream = nullptr;

static_assert(UninstallLog::MAX_INSTALL_DIR + sizeof LOG_NAME <= LOG_PATH_SIZE,
              "the longest install directory must leave room for the log's name");

bool UninstallLog::Fits(const char* dir)
{
    if (!dir)
        return false;
    // Bounded scan: the text may be anything a user typed.
    for (uint32_t n = 0; n <= MAX_INSTALL_DIR; ++n) {
        if (dir[n] == '\0')
            return true;
    }
    return false;
}

// A record is written part by part with fputs rather than composed in a
// buffer first, so no path is ever cut short, whatever its length: the log
// either names a thing in full or not at all. A value holding a line end
// would let one record smuggle another (say "dir=C:\WINDOWS") into the file
// the uninstaller acts on, so such a record is skipped.
static bool HoldsLineEnd(const char* text)
{
    return text && strpbrk(text, "\r\n") != nullptr;
}

static void WriteRecord(const char* kind, const char* first, const char* second)
{
    FILE* log = g_logStream;
    if (!log || !first || HoldsLineEnd(first) || HoldsLineEnd(second))
        return;
    fputs(kind, log);
    fputs(first, log);
    if (second) {
        fputs("\\", log);
        fputs(second, log);
    }
    fputs(LOG_EOL, log);
}

bool UninstallLog::Open(const char* installDir)
{
    if (!Fits(installDir) || HoldsLineEnd(installDir))
        return false;
    size_t dirLength = strlen(installDir);
    memcpy(g_logPath, installDir, dirLength);
    memcpy(g_logPath + dirLength, LOG_NAME, sizeof LOG_NAME);

    Close();
    g_logStream = fopen(g_logPath, LOG_MODE);
    if (!g_logStream)
        return false;
    WriteRecord(LOG_WORD_FILE, g_logPath, nullptr);
    WriteRecord(LOG_WORD_DIR, installDir, nullptr);
    return true;
}

void UninstallLog::AddFile(const char* path)
{
    WriteRecord(LOG_WORD_FILE, path, nullptr);
}

void UninstallLog::AddFile(const char* dir, const char* name)
{
    if (name)
        WriteRecord(LOG_WORD_FILE, dir, name);
}

void UninstallLog::AddDir(const char* path)
{
    WriteRecord(LOG_WORD_DIR, path, nullptr);
}

void UninstallLog::AddDir(const char* dir, const char* name)
{
    if (name)
        WriteRecord(LOG_WORD_DIR, dir, name);
}

void UninstallLog::AddRegKey(const char* keyPath)
{
    WriteRecord(LOG_WORD_REGKEY, keyPath, nullptr);
}

void UninstallLog::Flush()
{
    if (g_logStream)
        fflush(g_logStream);
}

void UninstallLog::Close()
{
    if (g_logStream) {
        fclose(g_logStream);
        g_logStream = nullptr;
    }
}

const char* UninstallLog::Path()
{
    return g_logPath;
}

bool UninstallLog::IsOpen()
{
    return g_logStream != nullptr;
}
