#include <string.h>

#include <string>
#include <vector>

#include "fuzz_targets.h"
#include "uninstall/removal.h"

namespace {

const char LOG_PATH[] = "C:\\Program Files\\tEvo\\Demo\\uninstall.inf";
const char INSTALL_DIR[] = "c:\\program files\\tevo\\demo";
const char PROGRAMS[] = "C:\\Users\\u\\Start Menu\\Programs";
const char START_MENU_DIR[] = "c:\\users\\u\\start menu\\programs\\tevo";
const char UNINSTALL_KEY[] = "software\\microsoft\\windows\\currentversion\\uninstall\\";

struct Records {
    std::vector<std::string> list;
};

void Collect(void* context, LogRecordKind kind, const char* value, uint32_t length)
{
    ((Records*)context)->list.push_back(std::to_string(kind) + std::string(value, length));
}

// The log format read plainly: lines at LF, one CR before it dropped, a
// known kind word and a value of 1 to MAX_VALUE bytes without CR or zero.
// Returns whether the first line is a record.
bool ReferenceRead(const std::string& text, std::vector<std::string>& records)
{
    static const char* const kinds[] = {"file=", "dir=", "regkey="};
    bool firstValid = false;
    size_t lines = 0;
    for (size_t start = 0; start < text.size(); ++lines) {
        size_t end = text.find('\n', start);
        std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        bool valid = false;
        for (int k = 0; k < 3 && !valid; ++k) {
            std::string kind = kinds[k];
            if (line.compare(0, kind.size(), kind) != 0)
                continue;
            std::string value = line.substr(kind.size());
            valid = !value.empty() && value.size() <= LogReader::MAX_VALUE &&
                    value.find('\r') == std::string::npos && value.find('\0') == std::string::npos;
            if (valid)
                records.push_back(std::to_string(k) + value);
        }
        if (lines == 0)
            firstValid = valid;
    }
    return firstValid;
}

std::string Lower(const char* text)
{
    std::string s(text);
    for (char& c : s)
        c = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    return s;
}

// Each part below a root: not empty, not made only of dots and blanks, not
// ending in a dot or blank (Windows would read such a name otherwise).
bool PlainParts(const std::string& rest)
{
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string part = rest.substr(start, end - start);
        if (part.empty() || part.find_first_not_of(". ") == std::string::npos ||
            part.back() == '.' || part.back() == ' ' || part.find('/') != std::string::npos)
            return false;
        start = end + 1;
    }
    return true;
}

// A path the removal may touch: the folder itself, or below it in plain
// parts (byte-wise: the fuzzer's paths use a one-byte code page).
bool Within(const char* path, const std::string& folder)
{
    std::string p = Lower(path);
    if (p == folder)
        return true;
    return p.compare(0, folder.size() + 1, folder + "\\") == 0 &&
           PlainParts(p.substr(folder.size() + 1));
}

bool g_outside;

RemoveResult CheckFile(const char* path)
{
    g_outside |= !Within(path, INSTALL_DIR) && !Within(path, START_MENU_DIR);
    g_outside |=
        Lower(path) == INSTALL_DIR || Lower(path) == START_MENU_DIR;  // a file is never a root
    return (strlen(path) & 3) == 0 ? REMOVE_FAILED : REMOVE_DONE;
}

RemoveResult CheckFolder(const char* path)
{
    g_outside |= !Within(path, INSTALL_DIR) && !Within(path, START_MENU_DIR);
    return (strlen(path) & 1) ? REMOVE_FAILED : REMOVE_GONE;
}

bool CheckLink(const char* path)
{
    g_outside |= !Within(path, INSTALL_DIR) && !Within(path, START_MENU_DIR);
    return false;
}

RemoveResult CheckKey(const char* key, bool)
{
    std::string k = Lower(key);
    const size_t prefix = strlen(UNINSTALL_KEY);
    g_outside |= k.compare(0, prefix, UNINSTALL_KEY) != 0 || k.size() == prefix ||
                 k.find("\\\\") != std::string::npos || k.back() == '\\' ||
                 (k + "\\").find("\\.\\") != std::string::npos ||
                 (k + "\\").find("\\..\\") != std::string::npos;
    return (k.size() & 1) ? REMOVE_FAILED : REMOVE_DONE;
}

}  // namespace

bool CheckUninstallLog(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1000000)
        return true;
    const uint32_t piece = data[0] + 1u;
    const std::string text((const char*)data + 1, size - 1);

    // Whole, in pieces and by the plain reader: the same records.
    Records whole, pieces;
    LogReader wholeReader(Collect, &whole);
    wholeReader.Feed(text.data(), (uint32_t)text.size());
    wholeReader.Finish();
    LogReader pieceReader(Collect, &pieces);
    for (size_t at = 0; at < text.size(); at += piece)
        pieceReader.Feed(text.data() + at, (uint32_t)std::min<size_t>(piece, text.size() - at));
    pieceReader.Finish();
    std::vector<std::string> reference;
    bool referenceIsLog = ReferenceRead(text, reference);
    if (whole.list != reference || pieces.list != reference ||
        wholeReader.IsLog() != referenceIsLog || pieceReader.IsLog() != referenceIsLog)
        return false;

    // Whatever the records say, the removal reaches only the two folders and
    // the Uninstall key.
    UninstallPlan plan = {};
    if (!plan.Begin(LOG_PATH, PROGRAMS, "C:\\WINDOWS", nullptr))
        return false;
    LogReader planReader(UninstallPlan::AddRecord, &plan);
    planReader.Feed(text.data(), (uint32_t)text.size());
    planReader.Finish();
    const UninstallOps ops = {CheckFile, CheckFolder, CheckLink, CheckKey};
    g_outside = false;
    RunRemoval(plan, ops);
    for (uint32_t i = 0; i < plan.count; ++i) {
        if (plan.items[i].state == ITEM_PENDING)
            g_outside = true;  // every record gets an outcome
    }
    plan.Free();
    return !g_outside;
}
