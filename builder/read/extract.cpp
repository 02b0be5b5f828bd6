#include "builder/read/extract.h"

#include <string.h>

#include <map>
#include <memory>

#include "builder/sys/file_io.h"
#include "package/file_entry.h"
#include "package/package_acceptance.h"
#include "package/package_checksum.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/package_stream.h"
#include "package/tree_load.h"

namespace {

struct Output {
    std::string relative;  // below the extraction folder, '/' separated
    const PackageNode* node;
    bool isText = false;  // the script or the licence: written in UTF-8
};

// Where the installer would write a file node, below files/: the path rules
// are the installer's own (FileNodeInstallPath); one leading separator puts
// the file at the top, as the installer's join does; empty and "." parts
// add nothing, as Windows reads them.
bool ToExtractPath(const PackageNode& file, std::string& relative, std::string& why,
                   bool& unterminated)
{
    const char* text = nullptr;
    uint32_t length = 0;
    FileNodeFate fate = FileNodeInstallPath(file, &text, &length, &unterminated);
    std::string path(text ? text : "", length);
    if (fate == FILE_NODE_UNSAFE_PATH) {
        why = "path \"" + path + "\" would land outside the folder";
        return false;
    }
    relative.clear();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            relative += (relative.empty() ? "" : "/") + part;
        start = end + 1;
    }
    if (relative.empty()) {
        why = "path \"" + path + "\" names no file";
        return false;
    }
    return true;
}

bool Sink(void* context, const uint8_t* bytes, uint32_t n)
{
    return (*(const PieceWriter*)context)(bytes, n);
}

// Writes a file whose contents the stream expands as they are written.
bool WriteStreamed(PackageStream& stream, const PackageNode& file, const std::string& target,
                   std::string& error)
{
    return WriteFileCreatingFolders(
        target,
        [&](const PieceWriter& write) {
            BlockFailure failure = BLOCK_EXPANDS;
            if (stream.Expand(file, Sink, (void*)&write, &failure))
                return true;
            if (failure != BLOCK_EXPANDS)
                error = target + ": the package is damaged: " + BlockFailureText(failure);
            return false;
        },
        error);
}

}  // namespace

bool LoadPackageForExtract(const std::vector<uint8_t>& package, PackageNode& root,
                           std::string& error, PackageReader* kept)
{
    std::unique_ptr<PackageReader> own;
    PackageReader* reader = kept;
    if (!reader) {
        own = std::make_unique<PackageReader>();
        reader = own.get();
    }
    reader->OpenMemory(package.data(), uint32_t(package.size()));
    LoadReport report;
    if (LoadPackageTree(root, *reader, &report))
        return true;
    char text[200];
    DescribeLoadFailure(report, text, sizeof text);
    error = text;
    return false;
}

namespace {

// What the installer's rule (package_acceptance.h) says of the package: a
// damaged one is extracted only when asked to. A path that leaves the
// folder is refused later, file by file, with its node named.
bool CheckVerdict(const PackageNode& root, const std::vector<uint8_t>& package,
                  bool ignoreChecksum, std::string& error, std::vector<std::string>& warnings)
{
    const PackageVerdict verdict = JudgePackageTree(root, package.data(), uint32_t(package.size()));
    if (verdict == PACKAGE_CHECKSUM_MISMATCH || verdict == PACKAGE_CHECKSUM_MALFORMED) {
        std::string what = PackageVerdictText(verdict);
        if (!ignoreChecksum) {
            error = what + ": the package is damaged (--ignore-checksum extracts what is left)";
            return false;
        }
        warnings.push_back(what + ": the package is damaged; extracting it anyway");
    }
    if (verdict == PACKAGE_NO_SCRIPT)
        warnings.push_back(std::string(PackageVerdictText(verdict)) +
                           ": the installer refuses it as damaged");
    return true;
}

// The files to write: the script, licence and uninstaller, then each file
// node at its path below files/ (a later duplicate path overwrites).
bool PlanOutputs(const PackageNode& root, const CodePage& codePage, std::vector<Output>& outputs,
                 std::string& error, std::vector<std::string>& warnings)
{
    static const struct {
        uint32_t key;
        const char* name;
    } singles[] = {{NODE_SCRIPT, "script.txt"},
                   {NODE_LICENSE, "license.txt"},
                   {NODE_UNINSTALLER, "uninstaller.bin"}};
    for (const auto& single : singles)
        if (const PackageNode* node = root.FirstChild(single.key))
            outputs.push_back({single.name, node, single.key != NODE_UNINSTALLER});

    std::map<std::string, size_t> fileIndex;
    for (int32_t i = root.FindChild(NODE_FILE, 0); i >= 0;
         i = root.FindChild(NODE_FILE, uint32_t(i) + 1)) {
        const PackageNode* file = root.ChildAt(uint32_t(i));
        if (!file->FirstChild(NODE_FILE)) {
            warnings.push_back("file node " + std::to_string(i) + " has no path; skipped");
            continue;
        }
        std::string relative, why;
        bool unterminated = false;
        if (!ToExtractPath(*file, relative, why, unterminated)) {
            error = "file node " + std::to_string(i) + ": " + why;
            return false;
        }
        if (unterminated)
            warnings.push_back(
                "file node " + std::to_string(i) + ": path \"" + relative +
                "\" has no terminating zero byte; read to the end of its data, as the installer does");
        relative = "files/" + codePage.ToUtf8(relative);
        auto found = fileIndex.find(relative);
        if (found != fileIndex.end()) {
            outputs[found->second].node = file;
        } else {
            fileIndex[relative] = outputs.size();
            outputs.push_back({relative, file});
        }
    }
    // A path that is a file and also a folder of another file cannot be written.
    for (const auto& entry : fileIndex) {
        auto after = fileIndex.lower_bound(entry.first + "/");
        if (after != fileIndex.end() &&
            after->first.compare(0, entry.first.size() + 1, entry.first + "/") == 0) {
            error =
                "\"" + entry.first + "\" is both a file and a folder of \"" + after->first + "\"";
            return false;
        }
    }
    return true;
}

// Writes each output below `folder`: texts as UTF-8, a streamed file as it
// is expanded.
bool WriteOutputs(const std::vector<Output>& outputs, PackageStream& stream,
                  const std::string& folder, const CodePage& codePage, std::string& error)
{
    for (const Output& out : outputs) {
        const std::string target = folder + "/" + out.relative;
        if (out.node->deferred) {
            if (!WriteStreamed(stream, *out.node, target, error))
                return false;
        } else if (out.isText) {
            std::string text =
                codePage.ToUtf8(std::string((const char*)out.node->Data(), out.node->Size()));
            if (!WriteFileCreatingFolders(target, (const uint8_t*)text.data(), text.size(), error))
                return false;
        } else if (!WriteFileCreatingFolders(target, out.node->Data(), out.node->Size(), error)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ExtractPackage(const std::vector<uint8_t>& package, const std::string& folder,
                    std::string& error, std::vector<std::string>& warnings,
                    const CodePage* codePage, bool ignoreChecksum)
{
    PackageNode root;
    // The reader stays: the files of a streamed package are expanded from
    // its bytes as they are written.
    auto reader = std::make_unique<PackageReader>();
    std::vector<Output> outputs;
    if (!LoadPackageForExtract(package, root, error, reader.get()) ||
        !CheckVerdict(root, package, ignoreChecksum, error, warnings))
        return false;
    const CodePage texts = codePage ? *codePage : RecordedCodePage(PackageTextCodePage(root));
    if (!PlanOutputs(root, texts, outputs, error, warnings))
        return false;
    PackageStream stream;
    if (!stream.Open(root, *reader)) {
        error = "out of memory for the window the files are expanded through";
        return false;
    }
    return WriteOutputs(outputs, stream, folder, texts, error);
}
