// install-tool: Windows-side helper of the install step's end-to-end tests.
//
//   install-tool package OUT.exe STUB.exe ITEM...
//       Builds a package by hand and embeds it into a copy of the stub, for
//       packages no folder can give: file nodes without a path node, two
//       nodes with the same path, paths that climb out. Items, in order:
//         script FILE             the NODE_SCRIPT node
//         uninstaller FILE        the NODE_UNINSTALLER node
//         license FILE            the NODE_LICENSE node
//         file PATH FILE          a NODE_FILE with its path node
//         nopath FILE             a NODE_FILE without a path node
//   install-tool link FILE.lnk
//       Loads a shortcut and prints four lines in the system's code page:
//       target path, arguments, working directory, description.
//   install-tool wide-link HEX
//       The same for the shortcut whose path is HEX (its UTF-8 bytes in
//       hexadecimal), each line its UTF-8 in hexadecimal:
//       names of any script pass whatever the code pages on the way. The
//       target is the path of the item the link's identifier list names.
//   install-tool code-page
//       Prints the system's ANSI code page.
//   install-tool wide-value hkcu|hklm KEYHEX NAME
//       Prints the text value NAME of the key, as UTF-8 in hexadecimal;
//       exit 1 when the key or value is not there.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "package/package_node.h"
#include "tests/util/package_bytes_test_util.h"
#include "resources/resource_ids.h"

static bool ReadWholeFile(const char* path, testpkg::Bytes& out)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    int c;
    while ((c = fgetc(f)) != EOF)
        out.push_back((uint8_t)c);
    fclose(f);
    return true;
}

static testpkg::Bytes PathData(const char* path)
{
    testpkg::Bytes data(path, path + strlen(path));
    data.push_back(0);
    return data;
}

static int MakeSetup(int argc, char** argv)
{
    const char* out = argv[2];
    const char* stub = argv[3];
    testpkg::Node root;
    for (int i = 4; i < argc; ++i) {
        std::string item = argv[i];
        int need = item == "file" ? 2 : 1;
        if (i + need >= argc) {
            fprintf(stderr, "install-tool: %s needs %d argument(s)\n", item.c_str(), need);
            return 1;
        }
        testpkg::Bytes content;
        const char* contentFile = argv[i + need];
        if (!ReadWholeFile(contentFile, content)) {
            fprintf(stderr, "install-tool: cannot read %s\n", contentFile);
            return 1;
        }
        if (item == "script") {
            root.children.push_back(testpkg::Leaf(NODE_SCRIPT, content));
        } else if (item == "uninstaller") {
            root.children.push_back(testpkg::Leaf(NODE_UNINSTALLER, content));
        } else if (item == "license") {
            root.children.push_back(testpkg::Leaf(NODE_LICENSE, content));
        } else if (item == "file") {
            testpkg::Node file = testpkg::Leaf(NODE_FILE, content);
            file.children.push_back(testpkg::Leaf(NODE_FILE, PathData(argv[i + 1])));
            root.children.push_back(file);
        } else if (item == "nopath") {
            root.children.push_back(testpkg::Leaf(NODE_FILE, content));
        } else {
            fprintf(stderr, "install-tool: unknown item %s\n", item.c_str());
            return 1;
        }
        i += need;
    }
    testpkg::Bytes package = testpkg::MakePackage(root);
    if (!CopyFileA(stub, out, FALSE)) {
        fprintf(stderr, "install-tool: cannot copy %s\n", stub);
        return 1;
    }
    HANDLE update = BeginUpdateResourceA(out, FALSE);
    if (!update ||
        !UpdateResourceA(update, "BIN", MAKEINTRESOURCEA(IDR_PACKAGE),
                         MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), package.data(),
                         (DWORD)package.size()) ||
        !EndUpdateResourceA(update, FALSE)) {
        fprintf(stderr, "install-tool: cannot embed the package into %s\n", out);
        return 1;
    }
    return 0;
}

static std::wstring FromHex(const char* hex)
{
    std::string bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        bytes += (char)strtoul(pair, nullptr, 16);
    }
    std::wstring wide(bytes.size() + 1, L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), &wide[0],
                                    (int)wide.size()));
    return wide;
}

static void PrintHex(const wchar_t* text)
{
    char bytes[4096];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
    for (int i = 0; i + 1 < n; ++i)
        printf("%02x", (unsigned char)bytes[i]);
    printf("\n");
}

static void PrintAnsi(const wchar_t* text)
{
    char bytes[4096];
    WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
    printf("%s\n", bytes);
}

// Prints a shortcut's four fields: in the system's code page with the
// target as the link stores its path, or (`wide`) as UTF-8 in hexadecimal
// with the target of the item its identifier list names, which is what
// opening it starts (the path text Wine keeps holds only the ANSI code page).
static int ShowLink(const std::wstring& path, bool wide)
{
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  (void**)&link);
    if (SUCCEEDED(hr))
        hr = link->QueryInterface(IID_IPersistFile, (void**)&file);
    if (SUCCEEDED(hr))
        hr = file->Load(path.c_str(), STGM_READ);
    if (FAILED(hr)) {
        fprintf(stderr, "install-tool: cannot load the shortcut (0x%08lx)\n", (unsigned long)hr);
        return 1;
    }
    void (*print)(const wchar_t*) = wide ? PrintHex : PrintAnsi;
    wchar_t text[1024];
    text[0] = 0;
    LPITEMIDLIST item = nullptr;
    if (!wide) {
        link->GetPath(text, 1024, nullptr, SLGP_RAWPATH);
    } else if (SUCCEEDED(link->GetIDList(&item)) && item) {
        SHGetPathFromIDListW(item, text);
        CoTaskMemFree(item);
    }
    print(text);
    text[0] = 0;
    link->GetArguments(text, 1024);
    print(text);
    text[0] = 0;
    link->GetWorkingDirectory(text, 1024);
    print(text);
    text[0] = 0;
    link->GetDescription(text, 1024);
    print(text);
    file->Release();
    link->Release();
    CoUninitialize();
    return 0;
}

static int ShowWideValue(const char* root, const char* keyHex, const char* name)
{
    HKEY key;
    if (RegOpenKeyExW(strcmp(root, "hkcu") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
                      FromHex(keyHex).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 1;
    wchar_t value[2048];
    DWORD size = sizeof value - sizeof value[0];
    wchar_t wideName[256];
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wideName, 256);
    LONG status = RegQueryValueExW(key, wideName, nullptr, nullptr, (BYTE*)value, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return 1;
    value[size / sizeof value[0]] = 0;
    PrintHex(value);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "code-page") == 0)
        return printf("%u\n", GetACP()) < 0;
    if (argc == 3 && strcmp(argv[1], "wide-link") == 0)
        return ShowLink(FromHex(argv[2]), true);
    if (argc == 5 && strcmp(argv[1], "wide-value") == 0)
        return ShowWideValue(argv[2], argv[3], argv[4]);
    if (argc >= 4 && strcmp(argv[1], "package") == 0)
        return MakeSetup(argc, argv);
    if (argc == 3 && strcmp(argv[1], "link") == 0) {
        wchar_t path[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, argv[2], -1, path, MAX_PATH);
        return ShowLink(path, false);
    }
    fprintf(stderr,
            "usage: install-tool package OUT.exe STUB.exe ITEM... | install-tool link FILE.lnk\n");
    return 2;
}
