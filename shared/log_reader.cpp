#include "shared/log_reader.h"

#include <string.h>

#include "shared/utf8_text.h"

bool ParseLogRecord(const char* line, uint32_t length, LogRecordKind* kind, const char** value,
                    uint32_t* valueLength)
{
    static const struct {
        const char* word;
        uint32_t length;
        LogRecordKind kind;
    } kinds[] = {{LOG_WORD_FILE, sizeof LOG_WORD_FILE - 1, LOG_FILE},
                 {LOG_WORD_DIR, sizeof LOG_WORD_DIR - 1, LOG_DIR},
                 {LOG_WORD_REGKEY, sizeof LOG_WORD_REGKEY - 1, LOG_REGKEY},
                 {LOG_WORD_USERKEY, sizeof LOG_WORD_USERKEY - 1, LOG_USERKEY}};
    for (const auto& k : kinds) {
        if (length <= k.length || memcmp(line, k.word, k.length) != 0)
            continue;
        const char* rest = line + k.length;
        uint32_t restLength = length - k.length;
        if (restLength > LogReader::MAX_VALUE || memchr(rest, 0, restLength) ||
            memchr(rest, '\r', restLength))
            return false;
        *kind = k.kind;
        *value = rest;
        *valueLength = restLength;
        return true;
    }
    return false;
}

LogReader::LogReader(LogRecordSink recordSink, void* sinkContext)
    : sink(recordSink), context(sinkContext), length(0), overlong(false), lines(0),
      firstValid(false), utf8(false)
{
}

void LogReader::EndLine()
{
    uint32_t n = length;
    if (n > 0 && line[n - 1] == '\r')
        --n;  // CR LF
    const char* text = line;
    if (lines == 0 && n >= LOG_UTF8_MARK_SIZE &&
        memcmp(line, LOG_UTF8_MARK, LOG_UTF8_MARK_SIZE) == 0) {
        utf8 = true;
        text += LOG_UTF8_MARK_SIZE;
        n -= LOG_UTF8_MARK_SIZE;
    }
    LogRecordKind kind;
    const char* value;
    uint32_t valueLength;
    bool valid = !overlong && ParseLogRecord(text, n, &kind, &value, &valueLength) &&
                 (!utf8 || IsValidUtf8((const uint8_t*)value, valueLength));
    if (lines == 0)
        firstValid = valid;
    ++lines;
    if (valid && sink)
        sink(context, kind, value, valueLength);
    length = 0;
    overlong = false;
}

void LogReader::Feed(const char* bytes, uint32_t count)
{
    while (count > 0) {
        const char* end = (const char*)memchr(bytes, '\n', count);
        uint32_t take = end ? (uint32_t)(end - bytes) : count;
        if (!overlong) {
            // length never exceeds MAX_LINE, so this subtraction cannot wrap, while length + take
            // could.
            if (take > MAX_LINE - length) {
                overlong = true;
            } else {
                memcpy(line + length, bytes, take);
                length += take;
            }
        }
        if (!end)
            return;
        EndLine();
        bytes += take + 1;
        count -= take + 1;
    }
}

void LogReader::Finish()
{
    if (length > 0 || overlong)
        EndLine();
}
