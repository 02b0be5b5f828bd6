#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fuzz_targets.h"
#include "install/uninstall_log.h"
#include "shared/text_code_page.h"
#include "uninstall/removal.h"

namespace {

const char LOG_PATH[] = "C:\\Program Files\\tEvo\\Demo\\uninstall.inf";
const char INSTALL_DIR[] = "c:\\program files\\tevo\\demo";
const char PROGRAMS[] = "C:\\Users\\u\\Start Menu\\Programs";
const char START_MENU_DIR[] = "c:\\users\\u\\start menu\\programs\\tevo";
// Below it, a log may name group folders of the product's own: one level down,
// never the Programs folder itself.
const char PROGRAMS_DIR[] = "c:\\users\\u\\start menu\\programs";
const char UNINSTALL_KEY[] = "software\\microsoft\\windows\\currentversion\\uninstall\\";

struct Records {
    std::vector<std::string> list;
};

void Collect(void* context, LogRecordKind kind, const char* value, uint32_t length)
{
    ((Records*)context)->list.push_back(std::to_string(kind) + std::string(value, length));
}

// UTF-8 read plainly: the shortest form, no UTF-16 halves, nothing past U+10FFFF.
bool ValidUtf8(const std::string& text)
{
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = (unsigned char)text[at];
        size_t length = lead < 0x80         ? 1
                        : (lead >> 5) == 6  ? 2
                        : (lead >> 4) == 14 ? 3
                        : (lead >> 3) == 30 ? 4
                                            : 0;
        if (!length || at + length > text.size())
            return false;
        uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            if (((unsigned char)text[at + i] & 0xC0) != 0x80)
                return false;
            c = c << 6 | ((unsigned char)text[at + i] & 0x3F);
        }
        static const uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

// The log format read plainly: lines at LF, one CR before it dropped, a
// known kind word and a value of 1 to MAX_VALUE bytes without CR or zero.
// Returns whether the first line is a record.
bool ReferenceRead(const std::string& text, std::vector<std::string>& records)
{
    static const char* const kinds[] = {"file=", "dir=", "regkey=", "userkey="};
    bool firstValid = false;
    bool utf8 = false;  // the first line starts with the UTF-8 mark
    size_t lines = 0;
    for (size_t start = 0; start < text.size(); ++lines) {
        size_t end = text.find('\n', start);
        std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (lines == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            utf8 = true;
            line.erase(0, 3);
        }
        bool valid = false;
        for (int k = 0; k < 4 && !valid; ++k) {
            std::string kind = kinds[k];
            if (line.compare(0, kind.size(), kind) != 0)
                continue;
            std::string value = line.substr(kind.size());
            valid = !value.empty() && value.size() <= LogReader::MAX_VALUE &&
                    value.find('\r') == std::string::npos &&
                    value.find('\0') == std::string::npos && (!utf8 || ValidUtf8(value));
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

// The number of plain parts below the Programs folder, or 0 when the path
// is not below it.
size_t PartsBelowPrograms(const char* path)
{
    std::string p = Lower(path);
    const std::string folder = PROGRAMS_DIR;
    if (p.compare(0, folder.size() + 1, folder + "\\") != 0 ||
        !PlainParts(p.substr(folder.size() + 1)))
        return 0;
    return 1 + std::count(p.begin() + folder.size() + 1, p.end(), '\\');
}

bool g_outside;

RemoveResult CheckFile(const char* path)
{
    g_outside |= !Within(path, INSTALL_DIR) && !Within(path, START_MENU_DIR) &&
                 PartsBelowPrograms(path) < 2;
    g_outside |=
        Lower(path) == INSTALL_DIR || Lower(path) == START_MENU_DIR;  // a file is never a root
    return (strlen(path) & 3) == 0 ? REMOVE_FAILED : REMOVE_DONE;
}

RemoveResult CheckFolder(const char* path)
{
    g_outside |= !Within(path, INSTALL_DIR) && !Within(path, START_MENU_DIR) &&
                 PartsBelowPrograms(path) < 1;
    return (strlen(path) & 1) ? REMOVE_FAILED : REMOVE_GONE;
}

bool CheckLink(const char* path)
{
    g_outside |= !Within(path, INSTALL_DIR) && !Within(path, START_MENU_DIR) &&
                 PartsBelowPrograms(path) < 1;
    return false;
}

RemoveResult CheckKey(bool, const char* key, bool)
{
    std::string k = Lower(key);
    const size_t prefix = strlen(UNINSTALL_KEY);
    g_outside |= k.compare(0, prefix, UNINSTALL_KEY) != 0 || k.size() == prefix ||
                 k.find("\\\\") != std::string::npos || k.back() == '\\' ||
                 (k + "\\").find("\\.\\") != std::string::npos ||
                 (k + "\\").find("\\..\\") != std::string::npos;
    return (k.size() & 1) ? REMOVE_FAILED : REMOVE_DONE;
}

bool CheckHasKey(bool user, const char* key)
{
    return CheckKey(user, key, false) == REMOVE_FAILED;
}

// The setup's side: the bytes are the log an earlier install left in the
// folder, and a new install opens its log there. The merged log must begin
// with the new log's own two records, hold only records the uninstaller
// would act on, keep every record of the earlier log the uninstaller would
// act on, and name nothing twice but the install folder.
//
// The log is a real file: in a temporary current folder, a Windows path is
// one plain file name.
const char TYPED_DIR[] = "C:\\Program Files\\tEvo\\Demo";
const char TYPED_LOG[] = "C:\\Program Files\\tEvo\\Demo\\uninstall.inf";

bool EnterScratchFolder()
{
    static bool entered = false;
    if (!entered) {
        char pattern[] = "/tmp/tevo-fuzz-merge-XXXXXX";
        entered = mkdtemp(pattern) && chdir(pattern) == 0;
    }
    return entered;
}

std::string ReadAll(const char* path)
{
    std::string bytes;
    FILE* f = fopen(path, "rb");
    char piece[4096];
    for (size_t got; f && (got = fread(piece, 1, sizeof piece, f)) > 0;)
        bytes.append(piece, got);
    if (f)
        fclose(f);
    return bytes;
}

// Reads a log into a plan as the uninstaller does; false when it is no log.
bool ReadPlan(const std::string& text, UninstallPlan& plan)
{
    if (!plan.Begin(TYPED_LOG, PROGRAMS, "C:\\WINDOWS", nullptr))
        return false;
    LogReader reader(UninstallPlan::AddRecord, &plan);
    reader.Feed(text.data(), (uint32_t)text.size());
    reader.Finish();
    return reader.IsLog();
}

bool CheckMerge(const std::string& earlier)
{
    if (!EnterScratchFolder())
        return false;
    FILE* f = fopen(TYPED_LOG, "wb");
    if (!f)
        return false;
    fwrite(earlier.data(), 1, earlier.size(), f);
    fclose(f);
    // The setup of a Unicode package writes the UTF-8 form over an earlier
    // log of that form, as a setup of an ANSI one writes the ANSI form.
    const std::string mark = LOG_UTF8_MARK;
    const bool utf8 = earlier.compare(0, mark.size(), mark) == 0;
    g_textCodePage = utf8 ? CODE_PAGE_UTF8 : 0;
    const LogFolders folders = {PROGRAMS, "C:\\WINDOWS", nullptr};
    if (!UninstallLog::Open(TYPED_DIR, &folders))
        return false;
    // The earlier entries the setup removes once its own is written: only
    // keys below "...\Uninstall\".
    g_outside = false;
    for (LogRecordKind kind : {LOG_REGKEY, LOG_USERKEY})
        UninstallLog::ForEachCarriedKey(
            kind, [](const char* key, void*) { CheckKey(false, key, false); }, nullptr);
    const bool keysInside = !g_outside;
    const std::string dir = TYPED_DIR;
    UninstallLog::AddRegKey(
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo 2.0");
    UninstallLog::AddFile((dir + "\\a.exe").c_str());
    UninstallLog::AddDir(dir.c_str(), "data");
    UninstallLog::AddDir(dir.c_str());
    UninstallLog::Close();
    std::string merged = ReadAll(TYPED_LOG);
    unlink(TYPED_LOG);
    g_textCodePage = 0;
    const std::string written = merged;
    if (utf8 && merged.compare(0, mark.size(), mark) != 0)
        return false;  // the form of the log it carried
    if (utf8)
        merged.erase(0, mark.size());

    bool ok = keysInside &&
              merged.rfind(std::string("file=") + TYPED_LOG + "\r\ndir=" + dir + "\r\n", 0) == 0;
    std::map<std::string, int> lines;
    for (size_t start = 0; start < merged.size();) {
        size_t end = merged.find("\r\n", start);
        if (end == std::string::npos)
            return false;  // every record ends in CR LF
        std::string line = merged.substr(start, end - start);
        if (++lines[line] > 1 && line != "dir=" + dir)
            ok = false;  // named twice
        start = end + 2;
    }

    UninstallPlan before = {}, after = {};
    const bool wasLog = ReadPlan(earlier, before);
    ok = ReadPlan(written, after) && ok;
    for (uint32_t i = 0; i < after.count; ++i)
        ok = ok && after.items[i].state != ITEM_SKIPPED;  // nothing outside the product
    for (uint32_t i = 0; wasLog && i < before.count; ++i) {
        const PlanItem& item = before.items[i];
        if (item.state != ITEM_SKIPPED)
            ok = ok && after.Find(item.kind, before.Text(item), item.length) >= 0;  // none lost
    }
    before.Free();
    after.Free();
    return ok;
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
    const UninstallOps ops = {CheckFile, CheckFolder, CheckLink, CheckKey, CheckHasKey};
    g_outside = false;
    RunRemoval(plan, ops);
    for (uint32_t i = 0; i < plan.count; ++i) {
        if (plan.items[i].state == ITEM_PENDING)
            g_outside = true;  // every record gets an outcome
    }
    plan.Free();
    return !g_outside && CheckMerge(text);
}
