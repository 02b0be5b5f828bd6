#pragma once
#include <stdint.h>

#include "shared/callback.h"

#include "shared/uninstall_log_format.h"

// The reader of "uninstall.inf": one record a line, a kind word, "=" and a
// value, lines ending in CR LF or LF. The log is fed in pieces of any size,
// so a log of any length is read with one fixed line buffer. A log that
// starts with LOG_UTF8_MARK is in UTF-8: a record of it that is not UTF-8
// is skipped, as no wide name can stand for it.

enum LogRecordKind {
    LOG_FILE,    // "file=": a file to delete
    LOG_DIR,     // "dir=": a folder to remove when it is empty
    LOG_REGKEY,  // "regkey=": a key below HKEY_LOCAL_MACHINE
    LOG_USERKEY,  // "userkey=": a key below HKEY_CURRENT_USER
};

// The records that name a registry key, under either root.
inline bool IsKeyRecord(LogRecordKind kind)
{
    return kind >= LOG_REGKEY;
}

// Receives each well-formed record, in log order. The value is not
// terminated and is at most LogReader::MAX_VALUE bytes long.
typedef void(TEVO_CALLBACK* LogRecordSink)(void* context, LogRecordKind kind, const char* value,
                              uint32_t length);

struct LogReader {
    // Longer values are skipped whole, never cut: no path or key the
    // installer writes comes near this.
    static const uint32_t MAX_VALUE = 1023;
    static const uint32_t MAX_LINE = MAX_VALUE + LOG_WORD_MAX_SIZE + LOG_UTF8_MARK_SIZE;

    LogRecordSink sink;
    void* context;
    uint32_t length;
    bool overlong;        // the current line outgrew the buffer: it is skipped
    uint32_t lines;       // lines ended so far
    bool firstValid;      // the first line held a record
    bool utf8;            // the first line started with LOG_UTF8_MARK
    char line[MAX_LINE];  // last, so the fields above sit at short offsets

    LogReader(LogRecordSink recordSink, void* sinkContext);
    void Feed(const char* bytes, uint32_t count);
    // Ends the last line when the log does not end in a line end.
    void Finish();
    // After Finish: the file is a log, that is its first line is a record.
    bool IsLog() const { return firstValid; }

private:
    void EndLine();
};

// Splits one line (without its line end) into a record. False for an
// unknown kind, no "=", an empty value, a value longer than MAX_VALUE, or a
// value holding a zero byte or a CR, which no path or key can hold.
bool ParseLogRecord(const char* line, uint32_t length, LogRecordKind* kind, const char** value,
                    uint32_t* valueLength);
