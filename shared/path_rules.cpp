#include "shared/path_rules.h"

#include <string.h>

#include "shared/ascii_case.h"
#include "shared/windows_names.h"

static bool IsLead(LeadByteTable lead, char c)
{
    return lead && lead[(uint8_t)c];
}

// Characters no file name can hold; a colon would name a data stream.
static bool IsForbiddenInName(char c)
{
    return (uint8_t)c < 32 || strchr("<>:\"|?*", c) != nullptr;
}

namespace {

// The output of a normalisation, with the start of each part kept so that
// ".." can take the last one away without scanning backwards (which a
// two-byte code page would make ambiguous).
// It works in a buffer as long as the longest value a log line may hold, so
// that a path longer as written than when resolved is still read; the
// caller then takes the result only when it fits its own field.
struct PartWriter {
    static const uint32_t WORK_SIZE = 1024;
    char out[WORK_SIZE];
    uint32_t length = 0;
    uint32_t starts[WORK_SIZE / 2];
    uint32_t parts = 0;

    PartWriter() { out[0] = 0; }

    bool CopyTo(char* dest, uint32_t destSize, uint32_t skip) const
    {
        if (length - skip >= destSize)
            return false;
        memcpy(dest, out + skip, length - skip + 1);
        return true;
    }

    bool Append(const char* text, uint32_t count)
    {
        if (count >= WORK_SIZE - length)
            return false;
        memcpy(out + length, text, count);
        length += count;
        out[length] = 0;
        return true;
    }
    bool Push(const char* part, uint32_t count)
    {
        if (parts == sizeof starts / sizeof starts[0])
            return false;
        starts[parts++] = length;
        return Append("\\", 1) && Append(part, count);
    }
    bool Pop()
    {
        if (parts == 0)
            return false;
        length = starts[--parts];
        out[length] = 0;
        return true;
    }
};

// One part of a path: [start, end) of the input, and where it would end
// without its trailing dots and blanks.
struct PathPart {
    uint32_t start, end, trimmedEnd;
    bool forbidden;
};

// Reads the part starting at `pos`, up to the next separator or the end.
// False when a lead byte has no trail byte.
bool ReadPart(const char* path, uint32_t length, uint32_t pos, LeadByteTable lead, bool fileName,
              PathPart& part)
{
    part = {pos, pos, pos, false};
    while (pos < length && !(fileName ? IsPathSeparator(path[pos]) : path[pos] == '\\')) {
        char c = path[pos];
        if (IsLead(lead, c)) {
            if (pos + 1 >= length || path[pos + 1] == 0)
                return false;
            pos += 2;
            part.trimmedEnd = pos;
            continue;
        }
        if ((uint8_t)c < 32 || (fileName && IsForbiddenInName(c)))
            part.forbidden = true;
        ++pos;
        if (c != '.' && c != ' ')
            part.trimmedEnd = pos;
    }
    part.end = pos;
    return true;
}

// Adds the parts of path[pos, length) to the writer, "." and ".." resolved.
// The first `rootParts` parts are the root ("server" and "share" of a
// network path): each must be there, as written (no trailing dots or blanks),
// and ".." never takes one away.
bool AddParts(PartWriter& writer, const char* path, uint32_t length, uint32_t pos,
              LeadByteTable lead, bool fileName, uint32_t rootParts)
{
    while (pos < length || writer.parts < rootParts) {
        PathPart part;
        if (!ReadPart(path, length, pos, lead, fileName, part) || part.forbidden)
            return false;
        const bool root = writer.parts < rootParts;
        if (root && (part.end == part.start || part.trimmedEnd != part.end))
            return false;
        pos = part.end + 1;
        if (part.end == part.start)
            continue;  // doubled separator
        const uint32_t size = part.end - part.start;
        if (size <= 2 && path[part.start] == '.' && path[part.end - 1] == '.') {  // "." or ".."
            if (!fileName)
                return false;
            if (size == 2 && (writer.parts <= rootParts || !writer.Pop()))
                return false;  // climbs above the root
            continue;
        }
        uint32_t end = fileName ? part.trimmedEnd : part.end;
        if (end == part.start || !writer.Push(path + part.start, end - part.start))
            return false;
    }
    return true;
}

}  // namespace

bool NormalizePath(const char* path, uint32_t length, char* out, uint32_t outSize,
                   LeadByteTable lead)
{
    if (outSize == 0)
        return false;
    out[0] = 0;
    PartWriter writer;
    uint32_t pos, rootParts = 0;
    if (length >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && IsPathSeparator(path[2])) {
        writer.Append(path, 2);
        pos = 3;
    } else if (length >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        // "\\server\share": each part gets a backslash before it, the first one more.
        writer.Append("\\", 1);
        pos = 2;
        rootParts = 2;
    } else {
        return false;  // relative, or relative to a drive's current folder
    }
    // A drive's root keeps its backslash.
    return AddParts(writer, path, length, pos, lead, true, rootParts) &&
           (writer.parts > 0 || writer.Append("\\", 1)) && writer.CopyTo(out, outSize, 0);
}

bool NormalizeKeyPath(const char* path, uint32_t length, char* out, uint32_t outSize,
                      LeadByteTable lead)
{
    if (outSize == 0)
        return false;
    out[0] = 0;
    PartWriter writer;
    // The writer puts a backslash before every part; a key path has none first.
    return AddParts(writer, path, length, 0, lead, false, 0) && writer.parts > 0 &&
           writer.CopyTo(out, outSize, 1);
}

// Compares a's start with all of b; returns how many bytes of a matched b
// whole, or -1 when they differ.
static int32_t MatchPrefix(const char* a, const char* b, LeadByteTable lead)
{
    uint32_t i = 0;
    while (b[i]) {
        if (IsLead(lead, b[i])) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || b[i + 1] == 0)
                return -1;
            i += 2;
            continue;
        }
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return -1;
        ++i;
    }
    return (int32_t)i;
}

bool SameText(const char* a, const char* b, LeadByteTable lead)
{
    int32_t n = MatchPrefix(a, b, lead);
    return n >= 0 && a[n] == 0;
}

bool PathIsInside(const char* path, const char* folder, LeadByteTable lead)
{
    int32_t n = MatchPrefix(path, folder, lead);
    if (n <= 0)
        return false;
    // A drive root ("C:\") keeps its backslash; every other folder ends in a name.
    return path[n] == 0 || path[n] == '\\' || folder[n - 1] == '\\';
}

uint32_t ParentLength(const char* path, LeadByteTable lead)
{
    uint32_t last = 0;
    bool found = false;
    for (uint32_t i = 0; path[i]; ++i) {
        if (IsLead(lead, path[i]) && path[i + 1]) {
            ++i;
            continue;
        }
        if (path[i] == '\\' && !(i < 2 && path[0] == '\\')) {
            last = i;
            found = true;
        }
    }
    if (!found || path[last + 1] == 0)
        return 0;  // no folder part, or a drive root
    return last == 2 && path[1] == ':' ? 3 : last;
}

const char* TitleOfUninstallKey(const char* keyPath, LeadByteTable lead)
{
    int32_t n = MatchPrefix(keyPath, UNINSTALL_KEY_PATH, lead);
    if (n < 0 || keyPath[n] != '\\' || keyPath[n + 1] == 0)
        return nullptr;
    return keyPath + n + 1;
}
