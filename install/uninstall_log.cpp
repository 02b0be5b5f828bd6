#include "install/uninstall_log.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "install/fixed_text.h"
#include "shared/log_reader.h"
#include "shared/uninstall_plan.h"
#include "shared/uninstall_log_format.h"
#include "shared/open_path.h"
#include "shared/text_code_page.h"

// Every record ends in CR LF. Windows gets it from the C runtime's text
// mode, as the uninstaller expects of a text file; other systems have no
// text mode, so the same bytes are written there directly.
#ifdef _WIN32
static const char LOG_MODE[] = "wt";
static const char LOG_APPEND_MODE[] = "at";
static const char LOG_EOL[] = "\n";
#else
static const char LOG_MODE[] = "wb";
static const char LOG_APPEND_MODE[] = "ab";
static const char LOG_EOL[] = "\r\n";
#endif

static const char LOG_NAME[] = "\\" LOG_FILE_NAME;

// One log per run, so one place for its state.
static char g_logPath[LOG_PATH_SIZE] = "";
static FILE* g_logStream = nullptr;
// The records of the log found in the folder on the last Open, checked by
// the uninstaller's rules; g_carrying while they are carried.
static UninstallPlan g_earlier = {};
static bool g_carrying = false;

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

// A record of the earlier log that the new one carries: every one that
// passed the checks, but the log's own and the install folder's, which the
// new log names itself.
static bool IsCarried(int32_t index)
{
    if (index < 0 || index == g_earlier.logItem)
        return false;
    const PlanItem& item = g_earlier.items[index];
    return item.state != ITEM_SKIPPED &&
           !(item.kind == LOG_DIR && SameText(g_earlier.Text(item), g_earlier.installDir,
                                              g_earlier.lead));
}

// The kind words, in LogRecordKind's order.
static const char* const kLogWords[] = {LOG_WORD_FILE, LOG_WORD_DIR, LOG_WORD_REGKEY,
                                        LOG_WORD_USERKEY};

// True when the record is one the log already carries from the earlier log.
static bool AlreadyCarried(LogRecordKind kind, const char* first, const char* second)
{
    if (!g_carrying)
        return false;
    // A value longer than the reader takes is skipped by the uninstaller:
    // it was never carried.
    char value[LogReader::MAX_VALUE + 1];
    if (second ? !JoinPath(value, sizeof value, first, second)
               : !CopyText(value, sizeof value, first))
        return false;
    return IsCarried(g_earlier.Find(kind, value, (uint32_t)strlen(value)));
}

static void WriteRecord(LogRecordKind kind, const char* first, const char* second)
{
    FILE* log = g_logStream;
    if (!log || !first || HoldsLineEnd(first) || HoldsLineEnd(second) ||
        AlreadyCarried(kind, first, second))
        return;
    fputs(kLogWords[kind], log);
    fputs(first, log);
    if (second) {
        fputs("\\", log);
        fputs(second, log);
    }
    fputs(LOG_EOL, log);
}

enum EarlierLog {
    EARLIER_NONE,        // no log there (or a file that is no log): a fresh start
    EARLIER_READ,        // read whole into g_earlier
    EARLIER_UNREADABLE,  // there, but not read whole: it must not be emptied
};

static bool WritesUtf8()
{
    return g_textCodePage == CODE_PAGE_UTF8;
}

// The earlier log as it is read: its records in this setup's texts, so that
// they compare with the new ones and are carried in the new log's form.
struct EarlierReading {
    const LogReader* reader;
    LogRecoder recode;
};
static EarlierReading g_reading;

static void TEVO_CALLBACK AddEarlierRecord(void* plan, LogRecordKind kind, const char* value,
                                           uint32_t length)
{
    if (g_reading.reader->utf8 == WritesUtf8())
        return UninstallPlan::AddRecord(plan, kind, value, length);
    // Three bytes of UTF-8 for each byte of an ANSI text at most.
    char text[3 * LogReader::MAX_VALUE];
    const uint32_t made = g_reading.recode ? g_reading.recode(value, length, text, sizeof text) : 0;
    if (made && made <= LogReader::MAX_VALUE)
        UninstallPlan::AddRecord(plan, kind, text, made);
}

static EarlierLog ReadEarlierLog(const LogFolders& folders)
{
    g_earlier.Free();
    if (!g_earlier.Begin(g_logPath, folders.programsFolder, folders.windowsDir, folders.lead))
        return EARLIER_NONE;  // not a full path: there is nothing an uninstall could use
    FILE* file = OpenPath(g_logPath, "rb");
    if (!file)
        return errno == ENOENT ? EARLIER_NONE : EARLIER_UNREADABLE;
    LogReader reader(AddEarlierRecord, &g_earlier);
    g_reading = {&reader, folders.recode};
    char piece[2048];
    size_t got;
    while ((got = fread(piece, 1, sizeof piece, file)) > 0)
        reader.Feed(piece, (uint32_t)got);
    const bool failed = ferror(file) != 0;
    fclose(file);
    reader.Finish();
    if (failed || g_earlier.outOfMemory)
        return EARLIER_UNREADABLE;
    return reader.IsLog() ? EARLIER_READ : EARLIER_NONE;
}

// Writes the earlier log's carried records, in its order, in plain form.
static void WriteCarriedRecords()
{
    g_carrying = false;  // each is written once, whatever repeats it
    for (uint32_t i = 0; i < g_earlier.count; ++i) {
        if (!IsCarried((int32_t)i))
            continue;
        const PlanItem& item = g_earlier.items[i];
        WriteRecord(item.kind, g_earlier.Text(item), nullptr);
    }
    g_carrying = true;
}

bool UninstallLog::Open(const char* installDir, const LogFolders* folders)
{
    if (!Fits(installDir) || HoldsLineEnd(installDir))
        return false;
    size_t dirLength = strlen(installDir);
    memcpy(g_logPath, installDir, dirLength);
    memcpy(g_logPath + dirLength, LOG_NAME, sizeof LOG_NAME);

    Close();
    g_carrying = false;
    // Read before the file is opened for writing, which empties it.
    const EarlierLog earlier = folders ? ReadEarlierLog(*folders) : EARLIER_NONE;
    g_logStream = OpenPath(g_logPath, earlier == EARLIER_UNREADABLE ? LOG_APPEND_MODE : LOG_MODE);
    if (!g_logStream)
        return false;
    if (WritesUtf8() && earlier != EARLIER_UNREADABLE)
        fputs(LOG_UTF8_MARK, g_logStream);
    WriteRecord(LOG_FILE, g_logPath, nullptr);
    WriteRecord(LOG_DIR, installDir, nullptr);
    if (earlier == EARLIER_READ)
        WriteCarriedRecords();
    // On disk before the install step makes anything: the log names itself.
    Flush();
    return true;
}

void UninstallLog::ForEachCarriedKey(LogRecordKind kind,
                                     void (*visit)(const char* keyPath, void* context),
                                     void* context)
{
    if (!g_carrying)
        return;
    for (uint32_t i = 0; i < g_earlier.count; ++i) {
        if (g_earlier.items[i].kind == kind && IsCarried((int32_t)i))
            visit(g_earlier.Text(g_earlier.items[i]), context);
    }
}

void UninstallLog::AddFile(const char* path)
{
    WriteRecord(LOG_FILE, path, nullptr);
}

void UninstallLog::AddFile(const char* dir, const char* name)
{
    if (name)
        WriteRecord(LOG_FILE, dir, name);
}

void UninstallLog::AddDir(const char* path)
{
    WriteRecord(LOG_DIR, path, nullptr);
}

void UninstallLog::AddDir(const char* dir, const char* name)
{
    if (name)
        WriteRecord(LOG_DIR, dir, name);
}

void UninstallLog::AddRegKey(const char* keyPath, LogRecordKind kind)
{
    WriteRecord(kind, keyPath, nullptr);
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
