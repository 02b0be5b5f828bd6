#include <string.h>

#include <string>
#include <vector>

#include "fuzz_targets.h"
#include "script/setup_script.h"

namespace {

const char* const KEYS[] = {"appname=", "title=", "icon=", "del="};

struct Lookup {
    int found = 0;
    std::string value;  // as copied, at most the field size - 1 bytes
    int64_t next = 0;
};

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// The lookup written plainly: walk the lines from start, compare the key
// over its length without ASCII case, copy what fits.
Lookup ReferenceFind(const std::string& script, const std::string& key, uint32_t fieldSize,
                     int64_t start)
{
    Lookup result;
    int64_t end = (int64_t)script.size();
    result.next = end + 1;
    if (start < 0)
        return result;
    for (int64_t p = start; p < end;) {
        int64_t e = p;
        while (e < end && script[e] != '\r' && script[e] != '\n')
            ++e;
        if (p + (int64_t)key.size() > end)
            break;
        bool match = true;
        for (size_t i = 0; i < key.size() && match; ++i)
            match = Lower(script[p + i]) == Lower(key[i]);
        if (match) {
            result.found = 1;
            std::string value = script.substr(p + key.size(), e - p - key.size());
            result.value = fieldSize ? value.substr(0, fieldSize - 1) : std::string();
            result.next = e + 1;
            return result;
        }
        p = e + 1;
    }
    return result;
}

}  // namespace

bool CheckScriptValue(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 1000000)
        return true;
    const char* key = KEYS[data[0] % 4];
    uint32_t fieldSize = data[1];
    int64_t start = (int8_t)data[2];  // negative starts included
    std::string script((const char*)data + 3, size - 3);
    // The script in an exact-size heap block, with no terminator after it.
    std::vector<char> exact(script.begin(), script.end());

    // Walk every entry as the install step does, and check each step.
    for (int guard = 0; guard < 100000; ++guard) {
        Lookup want = ReferenceFind(script, key, fieldSize, start);
        std::vector<char> field(fieldSize + 16, '#');  // canary bytes after the field
        int32_t next = -7;
        int found = FindScriptValueIn(exact.data(), (uint32_t)exact.size(), key, field.data(),
                                      fieldSize, (int32_t)start, &next);
        if (found != want.found || next != want.next)
            return false;
        for (size_t i = fieldSize; i < field.size(); ++i)
            if (field[i] != '#')
                return false;
        // The value byte for byte (it may hold zero bytes), then a zero byte.
        if (found && fieldSize &&
            (std::string(field.data(), want.value.size()) != want.value ||
             field[want.value.size()] != 0))
            return false;
        if (!found && fieldSize && field[0] != '#')
            return false;  // untouched when not found
        if (!found)
            return true;
        if (next <= start)
            return false;  // the walk must move on
        start = next;
    }
    return false;
}
