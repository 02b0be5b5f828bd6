#include "builder/pack/script_lint.h"

#include <cstdint>
#include <cstring>

#include "package/safe_path.h"
#include "script/group_name.h"
#include "script/icon_entry.h"
#include "script/script_keys.h"
#include "script/setup_script.h"

namespace {

struct Linter {
    const std::string& path;
    std::vector<std::string>& warnings;
    unsigned firstLine[sizeof SCRIPT_KEY_RULES / sizeof SCRIPT_KEY_RULES[0]] = {};

    void Warn(unsigned line, const std::string& message)
    {
        warnings.push_back(line ? path + ":" + std::to_string(line) + ": " + message
                                : path + ": " + message);
    }

    void CheckLine(unsigned line, const char* text, size_t length);
    void CheckShortcut(unsigned line, const std::string& value);
    void CheckDelete(unsigned line, const std::string& value);
    void CheckGroup(unsigned line, const std::string& value);
    void CheckScope(unsigned line, const std::string& value);
    void CheckInsideFolder(unsigned line, const std::string& key, const std::string& what,
                           const std::string& relativePath, const char* folder);
};

// Why a relative path would reach outside the folder it is joined to, or
// nullptr when it stays inside: the installer's own rule, in words.
const char* LeavesFolder(const std::string& path)
{
    switch (FindPathEscape(path.data(), uint32_t(path.size()))) {
    case PATH_DOUBLE_SEPARATOR:
        return "starts with a double backslash (a network path)";
    case PATH_DRIVE_OR_COLON:
        return "holds a drive or colon";
    case PATH_DOT_PART:
        return "has a \"..\" part";
    case PATH_STAYS_INSIDE:
        break;
    }
    return nullptr;
}

void Linter::CheckInsideFolder(unsigned line, const std::string& key, const std::string& what,
                               const std::string& relativePath, const char* folder)
{
    if (const char* why = LeavesFolder(relativePath))
        Warn(line, key + " " + what + " \"" + relativePath + "\" " + why +
                       ": it names something outside the " + folder);
}

// An "icon=" value, split as the installer splits it.
void Linter::CheckShortcut(unsigned line, const std::string& value)
{
    const IconEntry parts = SplitIconEntry(value.data(), uint32_t(value.size()));
    std::string program = value.substr(0, parts.programLength);
    if (program.empty())
        Warn(line, "icon= names no program");
    else
        CheckInsideFolder(line, SCRIPT_KEY_ICON, "program", program, "install directory");
    // Without a comma the shortcut is named after the program, checked above.
    if (parts.hasName)
        CheckInsideFolder(line, SCRIPT_KEY_ICON, "shortcut name",
                          value.substr(parts.nameStart, parts.nameLength), "Start-menu folder");
}

// A "del=" value: one file below the install directory, which the
// uninstaller deletes by its exact name. A folder there makes the
// uninstaller's delete fail, and with it the whole uninstall.
void Linter::CheckDelete(unsigned line, const std::string& value)
{
    const std::string quoted = "del= path \"" + value + "\" ";
    if (value.empty())
        Warn(line, "del= names no file: it names the install directory itself, which the "
                   "uninstaller cannot delete as a file, so every uninstall would fail");
    else if (LeavesFolder(value))
        CheckInsideFolder(line, SCRIPT_KEY_DEL, "path", value, "install directory");
    else if (value.find_first_of("*?") != std::string::npos)
        Warn(line, quoted + "holds a wildcard: the uninstaller deletes one file by its exact "
                            "name, not a pattern; give one del= line for each file");
    else if (value[0] == '\\' || value[0] == '/')
        Warn(line, quoted + "starts with a separator: it reads as a path from the top of "
                            "the drive; give it relative to the install directory");
    else if (value.back() == '\\' || value.back() == '/')
        Warn(line, quoted + "ends in a separator: it names a folder, which the uninstaller "
                            "cannot delete as a file, so every uninstall would fail; name "
                            "the files in it");
}

// A "group=" value: the one folder directly in the Start menu's Programs
// folder that holds the shortcuts. The installer falls back to "tEvo" for
// anything else, and the uninstaller removes only such a folder.
void Linter::CheckGroup(unsigned line, const std::string& value)
{
    if (!GroupNameIsValid(value.c_str()) ||
        WhyNameIsNotPortable(value.data(), uint32_t(value.size())))
        Warn(line, "group= \"" + value +
                       "\" is not one folder name (empty, a separator, a drive, \"..\" or a "
                       "character Windows refuses): the shortcuts go into \"tEvo\"");
}

// A "scope=" value: who the setup installs for.
void Linter::CheckScope(unsigned line, const std::string& value)
{
    if (value != SCOPE_USER && value != SCOPE_MACHINE)
        Warn(line, "scope= \"" + value + "\" is neither user nor machine: the setup installs "
                   "for all users");
}

void Linter::CheckLine(unsigned line, const char* text, size_t length)
{
    if (length == 0)
        return;
    for (size_t k = 0; k < sizeof SCRIPT_KEY_RULES / sizeof SCRIPT_KEY_RULES[0]; ++k) {
        const ScriptKeyRule& rule = SCRIPT_KEY_RULES[k];
        const size_t limit = rule.fieldSize - 1;  // the field keeps room for the terminator
        if (!ScriptKeyAt(text, (uint32_t)length, 0, rule.key))
            continue;
        std::string key = rule.key;
        std::string value(text + key.size(), length - key.size());
        if (rule.singleValue && firstLine[k]) {
            Warn(line, key + " repeated: only the first one, on line " +
                           std::to_string(firstLine[k]) + ", is read");
            return;
        }
        if (!firstLine[k])
            firstLine[k] = line;
        if (value.size() > limit)
            Warn(line, key + " value is " + std::to_string(value.size()) +
                           " bytes long; the installer holds at most " +
                           std::to_string(limit));
        size_t zero = value.find('\0');
        if (zero != std::string::npos) {
            Warn(line, key + " value holds a zero byte; the installer reads it only up to there");
            value.resize(zero);
        }
        if (key == SCRIPT_KEY_ICON)
            CheckShortcut(line, value);
        else if (key == SCRIPT_KEY_DEL)
            CheckDelete(line, value);
        else if (key == SCRIPT_KEY_GROUP)
            CheckGroup(line, value);
        else if (key == SCRIPT_KEY_SCOPE)
            CheckScope(line, value);
        return;
    }
    Warn(line, "not an entry: a line must start with appname=, title=, icon=, del=, version=, "
               "publisher=, url=, group= or scope= (no blanks before the key or the \"=\"); the "
               "installer ignores it");
}

}  // namespace

void LintScript(const std::string& scriptPath, const std::string& bytes,
                std::vector<std::string>& warnings)
{
    Linter linter{scriptPath, warnings};
    // Offsets into the script are 32-bit signed in the installer.
    if (bytes.size() > 0x7FFFFFFEu) {
        linter.Warn(0, "the script is too large for the installer to read");
        return;
    }
    // The installer's lines: every CR and every LF ends one. Line numbers
    // count as an editor does, so a CR LF pair (which the installer reads as
    // a line and an empty line) advances by one.
    const char* script = bytes.data();
    const uint32_t length = (uint32_t)bytes.size();
    uint32_t p = 0;
    unsigned line = 1;
    while (p < length) {
        uint32_t end = ScriptLineEnd(script, length, p);
        linter.CheckLine(line, script + p, end - p);
        if (end + 1 < length && script[end] == '\r' && script[end + 1] == '\n')
            ++end;
        p = end + 1;
        ++line;
    }
    if (!linter.firstLine[0])
        linter.Warn(0, "no appname= line; the application will be called \"Unknown\"");
}

bool LintScript(const std::string& scriptPath, const std::string& bytes, bool strict,
                std::FILE* err)
{
    std::vector<std::string> warnings;
    LintScript(scriptPath, bytes, warnings);
    for (const std::string& w : warnings) {
        size_t split = w.find(": ");
        std::fprintf(err, "%s: warning: %s\n", w.substr(0, split).c_str(),
                     w.substr(split + 2).c_str());
    }
    return !(strict && !warnings.empty());
}
