/*
 * Turns a package held in memory into files on disk, in two phases. The first loads the node tree
 * and collects a list of outputs, each a checked relative path with the node that holds its bytes;
 * the second writes that list. Refusals over a damaged tree or a bad path all come in the first
 * phase, before anything is written. The listing code is used only to explain why a tree did not
 * load.
 */
#include "builder/package_extract.h"

#include <string.h>

#include <map>
#include <memory>

#include "builder/file_io.h"
#include "builder/package_listing.h"
#include "package/safe_path.h"
#include "package/package_node.h"
#include "package/package_reader.h"

namespace {

// The node belongs to the tree loaded in ExtractPackage, so an Output must not outlive that root.
struct Output {
    std::string relative;  // below the extraction folder, '/' separated
    const PackageNode* node;
};

// The installer's own check, plus: an extracted tree has no root of its own,
// so a leading separator is refused rather than dropped.
bool ToExtractPath(const PackageNode& pathNode, std::string& relative, std::string& why) {
    const uint8_t* data = pathNode.Data();
    uint32_t size = pathNode.Size();
    const void* zero = memchr(data, 0, size);
    if (!zero) {
        why = "path has no terminating zero byte";
        return false;
    }
    std::string path((const char*)data, (const char*)zero);
    if (path.empty() || path[0] == '\\' || path[0] == '/' || !IsSafeRelativePath(path.c_str())) {
        why = "path \"" + path + "\" would land outside the folder";
        return false;
    }
    relative.clear();
    size_t start = 0;
    // Splits at either separator and joins the parts with '/', dropping empty and "." parts:
    // a\.\b//c.txt becomes a/b/c.txt. Two spellings of one path thus become the same key, which
    // the duplicate check needs.
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") relative += (relative.empty() ? "" : "/") + part;
        start = end + 1;
    }
    if (relative.empty()) {
        why = "path \"" + path + "\" names no file";
        return false;
    }
    return true;
}

bool LoadTree(const std::vector<uint8_t>& package, PackageNode& root, std::string& error) {
    auto reader = std::make_unique<PackageReader>();
    if (reader->OpenMemory(package.data(), uint32_t(package.size())) && root.Load(*reader)) return true;
    PackageListing listing;  // the walker says where and why
    ListPackage(package.data(), uint32_t(package.size()), listing);
    error = listing.error[0] ? listing.error : "package does not load";
    return false;
}

}  // namespace

bool ExtractPackage(const std::vector<uint8_t>& package, const std::string& folder, std::string& error,
                    std::vector<std::string>& warnings) {
    PackageNode root;
    if (!LoadTree(package, root, error)) return false;

    std::vector<Output> outputs;
    static const struct {
        uint32_t key;
        const char* name;
    } singles[] = {{NODE_SCRIPT, "script.txt"}, {NODE_LICENSE, "license.txt"}, {NODE_UNINSTALLER, "uninstaller.bin"}};
    for (const auto& single : singles)
        if (const PackageNode* node = root.FirstChild(single.key))
            outputs.push_back({single.name, node});

    std::map<std::string, size_t> fileIndex;  // a later duplicate path overwrites
    // Each search resumes one past the last hit, so file nodes come in package order and the last
    // duplicate wins.
    for (int32_t i = root.FindChild(NODE_FILE, 0); i >= 0; i = root.FindChild(NODE_FILE, uint32_t(i) + 1)) {
        const PackageNode* file = root.ChildAt(uint32_t(i));
        const PackageNode* pathNode = file->FirstChild(NODE_FILE);
        if (!pathNode) {
            warnings.push_back("file node " + std::to_string(i) + " has no path; skipped");
            continue;
        }
        std::string relative, why;
        if (!ToExtractPath(*pathNode, relative, why)) {
            error = "file node " + std::to_string(i) + ": " + why;
            return false;
        }
        relative = "files/" + relative;
        auto found = fileIndex.find(relative);
        if (found != fileIndex.end()) {
            // Only the node changes; the entry keeps its place, so each path is written once.
            outputs[found->second].node = file;
        } else {
            fileIndex[relative] = outputs.size();
            outputs.push_back({relative, file});
        }
    }
    // A path that is a file and also a folder of another file cannot be written.
    for (const auto& entry : fileIndex) {
        // Looking at the next map entry would not do: files/a-b sorts between files/a and
        // files/a/b, because '-' comes before '/'. Searching for "files/a/" lands on the first
        // path below that folder, if there is one.
        auto after = fileIndex.lower_bound(entry.first + "/");
        if (after != fileIndex.end() && after->first.compare(0, entry.first.size() + 1, entry.first + "/") == 0) {
            error = "\"" + entry.first + "\" is both a file and a folder of \"" + after->first + "\"";
            return false;
        }
    }

    for (const Output& out : outputs) {
        if (!WriteFileCreatingFolders(folder + "/" + out.relative, out.node->Data(), out.node->Size(), error))
            return false;
    }
    return true;
}
