#include "builder/pack/inputs.h"

#include <stdio.h>
#include <string.h>

#include <map>

#include "builder/sys/file_io.h"
#include "builder/sys/input_guard.h"
#include "builder/pack/script_lint.h"
#include "builder/pe/setup_resource.h"
#include "package/safe_path.h"
#include "script/icon_entry.h"
#include "script/script_keys.h"
#include "script/setup_script.h"
#include "shared/uninstall_log_format.h"
#include "shared/windows_names.h"

namespace {

// The install step joins a file's path in fields of 256 bytes.
const size_t kMaxPackagePath = 255;
// Windows' MAX_PATH, less the terminating zero.
const size_t kMaxWindowsPath = 259;
const char kProgramFilesTevo[] = "C:\\Program Files\\" TEVO_FOLDER_NAME "\\";

struct ScriptLine {
    unsigned number;
    std::string value;
};

// Every line of `script` that starts with `key` (the installer's own line
// split and key comparison), with its line number as an editor counts.
std::vector<ScriptLine> ScriptValues(const std::string& script, const char* key)
{
    std::vector<ScriptLine> found;
    const uint32_t length = (uint32_t)script.size();
    const size_t keyLength = strlen(key);
    uint32_t p = 0;
    unsigned line = 1;
    while (p < length) {
        uint32_t end = ScriptLineEnd(script.data(), length, p);
        if (ScriptKeyAt(script.data(), length, p, key))
            found.push_back({line, script.substr(p + keyLength, end - p - keyLength)});
        if (end + 1 < length && script[end] == '\r' && script[end + 1] == '\n')
            ++end;
        p = end + 1;
        ++line;
    }
    return found;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

bool ReadText(const PackInputs& inputs, const std::string& path, std::vector<uint8_t>& converted,
              std::string& utf8, PackFindings& findings)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, error) ||
        !ConvertTextFile(inputs.codePage, path, bytes, converted, error)) {
        findings.errors.push_back(error);
        return false;
    }
    std::string problem;
    if (inputs.codePage.raw || !DecodeTextFile(bytes, utf8, problem))
        utf8.assign(converted.begin(), converted.end());
    return true;
}

// File names to the code page, and the installer's field limit on them.
bool ConvertFileNames(const PackInputs& inputs, std::vector<PackFile>& files,
                      std::vector<std::string>& hostPaths, PackFindings& findings)
{
    bool ok = true;
    for (PackFile& f : files) {
        hostPaths.push_back(f.packagePath);
        std::string converted, problem;
        size_t bad = 0;
        if (!inputs.codePage.FromUtf8(f.packagePath, converted, bad, problem)) {
            findings.errors.push_back(f.diskPath + ": name " + problem);
            ok = false;
            continue;
        }
        const std::string misread = inputs.codePage.WhyBytesMisread(f.packagePath);
        if (!misread.empty()) {
            findings.errors.push_back(f.diskPath + ": name " + misread);
            ok = false;
            continue;
        }
        if (converted.size() > kMaxPackagePath) {
            findings.errors.push_back(f.diskPath +
                                      ": path inside the package is longer than 255 bytes");
            ok = false;
            continue;
        }
        f.packagePath = converted;
    }
    return ok;
}

// Two paths Windows would take for one: the install keeps one file with the
// other's contents, or cannot make a folder where a file is.
void FindCaseClashes(const std::vector<std::string>& hostPaths, PackFindings& findings)
{
    std::map<std::string, std::string> files, folders;
    for (const std::string& path : hostPaths) {
        const std::string key = CaseFoldKey(path);
        auto file = files.find(key);
        if (file != files.end()) {
            findings.errors.push_back(Quoted(file->second) + " and " + Quoted(path) +
                                      ": paths that differ only in letter case; Windows keeps one");
            continue;
        }
        files[key] = path;
        for (size_t slash = path.find('\\'); slash != std::string::npos;
             slash = path.find('\\', slash + 1))
            folders.emplace(CaseFoldKey(path.substr(0, slash)), path.substr(0, slash));
    }
    for (const auto& f : files) {
        auto folder = folders.find(f.first);
        if (folder != folders.end())
            findings.errors.push_back(
                Quoted(f.second) + " and the folder " + Quoted(folder->second) +
                ": a file and a folder whose names differ only in letter case");
    }
}

// The setup copies its uninstaller over the tEvoUninstall.exe every product
// shares: a text, or a program the machine cannot run, would leave no
// product uninstallable.
bool CheckUninstaller(const PackInputs& inputs, const std::vector<uint8_t>& bytes,
                      std::string& error)
{
    ProgramArch arch;
    std::string why;
    if (!WindowsProgramArch(bytes, arch, why)) {
        error = inputs.uninstaller + ": " + why +
                ", so not an uninstaller: the setup would copy it over the tEvoUninstall.exe "
                "every product shares";
        return false;
    }
    if (arch != inputs.arch) {
        error = inputs.uninstaller + ": a " + (arch == ProgramArch::X64 ? "64-bit" : "32-bit") +
                " (" + ProgramArchName(arch) + ") program, but the setup is " +
                ProgramArchName(inputs.arch) + "; give the uninstaller of that architecture "
                "(--arch chooses the setup's)";
        return false;
    }
    return true;
}

}  // namespace

const char* WhyAppNameIsRefused(const std::string& appname)
{
    // The name rules of the package's files, with the reasons an appname
    // most often breaks them said in its own terms.
    if (appname.empty())
        return "is empty: the setup would install into the shared tEvo folder itself";
    if (appname.find_first_of("\\/") != std::string::npos)
        return "holds a separator: it must be one folder name";
    if (appname.find(':') != std::string::npos)
        return "holds a colon: it must be one folder name";
    if (appname == "." || appname == "..")
        return "is a \".\" or \"..\" name: it must be one folder name";
    return WhyNameIsNotPortable(appname.data(), uint32_t(appname.size()));
}

std::string ProposedInstallDirectory(const std::string& appname)
{
    return kProgramFilesTevo + appname;
}

bool CheckPackPlan(const PackInputs& inputs, const std::string& output, std::string& error)
{
    if (inputs.license.empty() && !inputs.noLicense) {
        error = output + ": no --license given: a setup without a licence ends at its first step "
                         "and installs nothing (--no-license makes such a package anyway)";
        return false;
    }
    std::vector<std::string> files;
    for (const std::string* path : {&inputs.script, &inputs.license, &inputs.uninstaller}) {
        if (path->empty())
            continue;
        if (!CheckRegularInput(*path, error))
            return false;
        files.push_back(*path);
    }
    return CheckOutputApart(output, files, {inputs.folder}, error);
}

namespace {

// The script, the licence and the uninstaller, read and checked; false
// when one of them cannot be used.
bool ReadTexts(const PackInputs& inputs, PackContents& contents, std::string& scriptText,
               PackFindings& findings)
{
    std::string licenseText, error;
    bool ok = ReadText(inputs, inputs.script, contents.script, scriptText, findings);
    if (!inputs.license.empty()) {
        contents.hasLicense = true;
        ok = ReadText(inputs, inputs.license, contents.license, licenseText, findings) && ok;
    }
    if (!inputs.uninstaller.empty()) {
        contents.hasUninstaller = true;
        if (!ReadWholeFile(inputs.uninstaller, contents.uninstaller, error) ||
            !CheckUninstaller(inputs, contents.uninstaller, error)) {
            findings.errors.push_back(error);
            ok = false;
        }
    }
    return ok;
}

// The appname becomes the last folder of the proposed install directory:
// it must be a name Windows can hold. Returns it as the package holds it,
// and in `shown` as the user wrote it.
std::string CheckAppName(const PackInputs& inputs, const PackContents& contents,
                         const std::string& scriptText, std::string& shown, PackFindings& findings)
{
    const std::string script(contents.script.begin(), contents.script.end());
    std::vector<ScriptLine> appnames = ScriptValues(script, SCRIPT_KEY_APPNAME);
    std::string appname = appnames.empty() ? DEFAULT_APPNAME : appnames[0].value;
    shown = appname;
    if (!appnames.empty()) {
        shown = ScriptValues(scriptText, SCRIPT_KEY_APPNAME)[0].value;
        const std::string where = inputs.script + ":" + std::to_string(appnames[0].number);
        const std::string misread = inputs.codePage.WhyBytesMisread(shown);
        if (!misread.empty())
            findings.errors.push_back(where + ": appname " + Quoted(shown) + ": " + misread);
        else if (const char* why = WhyAppNameIsRefused(appname))
            findings.errors.push_back(where + ": appname " + Quoted(shown) + " " + why);
    }
    return appname;
}

// What each file will be on the user's machine: a path Windows can open, a
// link that stays inside the folder, not the uninstall log's name. Counts
// the input bytes on the way.
void CheckInstalledPaths(const PackInputs& inputs, PackContents& contents,
                         const std::vector<std::string>& hostPaths, const std::string& appname,
                         const std::string& shown, PackFindings& findings)
{
    const std::string installDir = ProposedInstallDirectory(appname) + "\\";
    for (size_t i = 0; i < contents.files.size(); ++i) {
        const PackFile& f = contents.files[i];
        contents.inputBytes += f.size;
        const size_t full = installDir.size() + f.packagePath.size();
        if (full > kMaxWindowsPath)
            findings.warnings.push_back(f.diskPath + ": installs as " +
                                        ProposedInstallDirectory(shown) + "\\" + hostPaths[i] +
                                        ", " + std::to_string(full) +
                                        " characters: over Windows' limit of 259 for a path");
        if (!f.linkTarget.empty() && !LiesInside(f.linkTarget, inputs.folder))
            findings.warnings.push_back(f.diskPath + ": symbolic link to " + f.linkTarget +
                                        ", outside the folder; that file is packed");
        // The setup writes its uninstall log under this name at the top of
        // the install directory: a payload file of that name and the log
        // would overwrite each other, and the uninstaller would read the
        // wrong one.
        if (CaseFoldKey(hostPaths[i]) == CaseFoldKey(LOG_FILE_NAME))
            findings.errors.push_back(
                f.diskPath + ": a file named " LOG_FILE_NAME
                " at the top of the folder: the setup writes its uninstall log there under that "
                "name; rename the file or move it into a subfolder");
    }
    contents.inputBytes +=
        contents.script.size() + contents.license.size() + contents.uninstaller.size();
}

// A script path in the package's terms: backslashes, case folded.
std::string PackageKey(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return CaseFoldKey(path);
}

// A del= line naming a folder of the package: the uninstaller cannot
// delete a folder as a file, so every uninstall would stop there. The
// folder goes anyway, once the files in it are removed.
void CheckDeleteLines(const PackInputs& inputs, const std::string& scriptText,
                      const std::vector<std::string>& hostPaths, PackFindings& findings)
{
    std::map<std::string, bool> folders;
    for (const std::string& path : hostPaths)
        for (size_t slash = path.find('\\'); slash != std::string::npos;
             slash = path.find('\\', slash + 1))
            folders[CaseFoldKey(path.substr(0, slash))] = true;
    for (const ScriptLine& del : ScriptValues(scriptText, SCRIPT_KEY_DEL))
        if (folders.count(PackageKey(del.value)))
            findings.warnings.push_back(inputs.script + ":" + std::to_string(del.number) +
                                        ": del= path " + Quoted(del.value) +
                                        " is a folder of the package: the uninstaller cannot "
                                        "delete a folder as a file, so every uninstall would "
                                        "fail; the folder goes anyway once its files are removed");
}

// A shortcut to a program the package does not install points at nothing.
void CheckShortcutPrograms(const PackInputs& inputs, const std::string& scriptText,
                           const std::vector<std::string>& hostPaths, PackFindings& findings)
{
    std::map<std::string, bool> packaged;
    for (const std::string& path : hostPaths)
        packaged[CaseFoldKey(path)] = true;
    for (const ScriptLine& icon : ScriptValues(scriptText, SCRIPT_KEY_ICON)) {
        std::string program = icon.value.substr(
            0, SplitIconEntry(icon.value.data(), uint32_t(icon.value.size())).programLength);
        std::string key = PackageKey(program);
        if (!key.empty() && key[0] == '\\' && (key.size() < 2 || key[1] != '\\'))
            key.erase(0, 1);
        if (!program.empty() && !packaged.count(key))
            findings.warnings.push_back(inputs.script + ":" + std::to_string(icon.number) +
                                        ": icon= program " + Quoted(program) +
                                        " is not a file of the package");
    }
}

}  // namespace

bool ReadPackInputs(const PackInputs& inputs, PackContents& contents, PackFindings& findings)
{
    std::string scriptText, error;
    bool ok = ReadTexts(inputs, contents, scriptText, findings);
    if (!ScanFolder(inputs.folder, contents.files, error)) {
        findings.errors.push_back(error);
        return false;
    }
    if (!ok)
        return false;

    std::vector<std::string> hostPaths;
    ok = ConvertFileNames(inputs, contents.files, hostPaths, findings);
    FindCaseClashes(hostPaths, findings);
    LintScript(inputs.script, std::string(contents.script.begin(), contents.script.end()),
               findings.warnings);
    const std::vector<ScriptLine> scopes = ScriptValues(scriptText, SCRIPT_KEY_SCOPE);
    contents.userScope = !scopes.empty() && scopes[0].value == SCOPE_USER;
    // The user who installed for themselves must be able to uninstall:
    // an uninstaller that asks for elevation would run as an administrator
    // (another user, whose HKEY_CURRENT_USER it would look in), or not at all.
    if (contents.userScope && contents.hasUninstaller &&
        !AskForInvokersRightsInPlace(contents.uninstaller, error))
        findings.errors.push_back(inputs.uninstaller + ": " + error);
    std::string shown;
    const std::string appname = CheckAppName(inputs, contents, scriptText, shown, findings);
    CheckInstalledPaths(inputs, contents, hostPaths, appname, shown, findings);
    CheckDeleteLines(inputs, scriptText, hostPaths, findings);
    CheckShortcutPrograms(inputs, scriptText, hostPaths, findings);
    return ok && findings.errors.empty();
}

std::string SetupMemoryWarning(const std::string& output, uint64_t stored, uint64_t expanded)
{
    if (stored + expanded <= kSetupAddressBudget)
        return std::string();
    char mib[64];
    snprintf(mib, sizeof mib, "%.0f MiB", double(stored + expanded) / double(1u << 20));
    return output + ": the package (stored) and its files (expanded) take " + mib +
           " together, more than the 3.75 GiB a 32-bit setup can hold in memory; the setup"
           " would run out of memory while loading";
}
