// tevo-driver: drives another program's windows from inside Wine, the way a
// person would, for the end-to-end tests. Windows are found by caption.
//
//   tevo-driver COMMAND ARGS...     one command, output on stdout, exit 0/1
//   tevo-driver serve               commands from stdin, one per line, fields
//                                   separated by TAB; each answer is one line
//                                   "ok <output>" or "err <message>"
//
// Commands (CAPTION is an exact top-level window caption; ID a control id):
//   list                         every top-level window: hwnd class visible rect caption
//   wait CAPTION [MS [POLL]]     wait until a visible window has that caption,
//                                looking every POLL ms (default 10; the
//                                benchmark times with 1)
//   gone CAPTION [MS]            wait until no visible window has that caption
//   click CAPTION ID             post WM_COMMAND(ID, BN_CLICKED) to the dialog
//   settext CAPTION ID TEXT      set a control's text
//   gettext CAPTION ID           a control's text (ID 0: the window's own caption)
//   statics CAPTION              texts of every static control, joined by " | "
//   checked CAPTION ID           1 when the check box is checked, else 0
//   setcheck CAPTION ID 0|1      check or uncheck a check box
//   visible CAPTION ID           1 when the control is visible, else 0
//   style CAPTION [ID]           window style and extended style in hex
//   rect CAPTION [ID]            screen rectangle: left top right bottom
//   focus CAPTION                id of the control that has the focus
//   key CAPTION enter|escape     press a key in the dialog
//   close CAPTION                close box (WM_SYSCOMMAND SC_CLOSE)
//   move CAPTION X Y             move the window's top left corner to X Y, as a
//                                person drags one aside to see what it covers
//   workarea                     the desktop work area: left top right bottom
//   screen                       primary screen size: width height
//   copy SOURCE TARGET           copy a folder tree with CopyFileA (a plain copy
//                                to measure an installation against); prints
//                                the number of files
//   hold FILE                    open FILE sharing nothing, as a running program
//                                holds its files, until "release" (serve only)
//   release                      close every file "hold" opened
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

std::vector<HANDLE> g_held;  // the files "hold" keeps open

struct FindByCaption {
    const char* caption;
    HWND found;
};

BOOL CALLBACK MatchCaption(HWND window, LPARAM param)
{
    FindByCaption* find = reinterpret_cast<FindByCaption*>(param);
    char text[512];
    if (!IsWindowVisible(window))
        return TRUE;
    GetWindowTextA(window, text, sizeof text);
    if (strcmp(text, find->caption) == 0) {
        find->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindVisible(const char* caption)
{
    FindByCaption find = {caption, nullptr};
    EnumWindows(MatchCaption, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

BOOL CALLBACK ListOne(HWND window, LPARAM param)
{
    std::string* out = reinterpret_cast<std::string*>(param);
    char text[512], cls[128], line[900];
    RECT r;
    GetWindowTextA(window, text, sizeof text);
    GetClassNameA(window, cls, sizeof cls);
    GetWindowRect(window, &r);
    snprintf(line, sizeof line, "%p %s %d %ld,%ld,%ld,%ld %s\n", (void*)window, cls,
             IsWindowVisible(window) ? 1 : 0, r.left, r.top, r.right, r.bottom, text);
    *out += line;
    return TRUE;
}

BOOL CALLBACK CollectStatic(HWND child, LPARAM param)
{
    std::string* out = reinterpret_cast<std::string*>(param);
    char cls[64], text[1024];
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") != 0)
        return TRUE;
    GetWindowTextA(child, text, sizeof text);
    if (!text[0])
        return TRUE;
    if (!out->empty())
        *out += " | ";
    *out += text;
    return TRUE;
}

struct Result {
    bool ok;
    std::string text;
};

Result Ok(const std::string& text = "")
{
    return {true, text};
}
Result Fail(const std::string& text)
{
    return {false, text};
}

std::string Number(long long v)
{
    return std::to_string(v);
}

Result WithWindow(const std::vector<std::string>& a, size_t need, HWND* window)
{
    if (a.size() < need)
        return Fail("missing arguments for " + a[0]);
    *window = FindVisible(a[1].c_str());
    if (!*window)
        return Fail("no window \"" + a[1] + "\"");
    return Ok();
}

HWND Control(HWND window, const std::vector<std::string>& a, size_t index)
{
    if (a.size() <= index)
        return window;
    int id = atoi(a[index].c_str());
    return id == 0 ? window : GetDlgItem(window, id);
}

Result Wait(const std::vector<std::string>& a, bool present)
{
    if (a.size() < 2)
        return Fail("missing caption");
    DWORD timeout = a.size() > 2 ? (DWORD)atol(a[2].c_str()) : 20000;
    DWORD poll = a.size() > 3 ? (DWORD)atol(a[3].c_str()) : 10;
    DWORD start = GetTickCount();
    for (;;) {
        HWND w = FindVisible(a[1].c_str());
        if ((w != nullptr) == present) {
            char hex[32];
            snprintf(hex, sizeof hex, "%p", (void*)w);
            return Ok(present ? hex : "");
        }
        if (GetTickCount() - start > timeout)
            return Fail(std::string(present ? "timed out waiting for \"" : "still there: \"") +
                        a[1] + "\"");
        Sleep(poll);
    }
}

// Copies the files below source into target, creating the folders.
bool CopyTree(const std::string& source, const std::string& target, long long* files)
{
    if (!CreateDirectoryA(target.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((source + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    bool ok = true;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string from = source + "\\" + name, to = target + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok = CopyTree(from, to, files);
        else if ((ok = CopyFileA(from.c_str(), to.c_str(), FALSE) != 0))
            ++*files;
    } while (ok && FindNextFileA(search, &found));
    FindClose(search);
    return ok;
}

Result Run(const std::vector<std::string>& a)
{
    if (a.empty())
        return Fail("no command");
    const std::string& c = a[0];
    HWND w = nullptr;
    if (c == "list") {
        std::string out;
        EnumWindows(ListOne, reinterpret_cast<LPARAM>(&out));
        return Ok(out);
    }
    if (c == "wait")
        return Wait(a, true);
    if (c == "gone")
        return Wait(a, false);
    if (c == "workarea") {
        RECT r;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
        return Ok(Number(r.left) + " " + Number(r.top) + " " + Number(r.right) + " " +
                  Number(r.bottom));
    }
    if (c == "screen")
        return Ok(Number(GetSystemMetrics(SM_CXSCREEN)) + " " +
                  Number(GetSystemMetrics(SM_CYSCREEN)));
    if (c == "hold") {
        if (a.size() < 2)
            return Fail("missing file for hold");
        HANDLE file = CreateFileA(a[1].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return Fail("cannot open " + a[1] + ": error " + Number(GetLastError()));
        g_held.push_back(file);
        return Ok();
    }
    if (c == "release") {
        for (HANDLE file : g_held)
            CloseHandle(file);
        g_held.clear();
        return Ok();
    }
    if (c == "copy") {
        long long files = 0;
        if (a.size() < 3)
            return Fail("missing arguments for copy");
        if (!CopyTree(a[1], a[2], &files))
            return Fail("copy " + a[1] + " to " + a[2] + " failed after " + Number(files) +
                        " files");
        return Ok(Number(files));
    }

    size_t need =
        (c == "settext" || c == "setcheck")                                                  ? 4
        : (c == "click" || c == "gettext" || c == "checked" || c == "visible" || c == "key") ? 3
                                                                                             : 2;
    Result found = WithWindow(a, need, &w);
    if (!found.ok)
        return found;

    if (c == "click") {
        int id = atoi(a[2].c_str());
        PostMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(w, id));
        return Ok();
    }
    if (c == "move" && a.size() >= 4) {
        SetWindowPos(w, nullptr, atoi(a[2].c_str()), atoi(a[3].c_str()), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return Ok();
    }
    if (c == "close") {
        PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        return Ok();
    }
    if (c == "key") {
        WPARAM vk = a[2] == "enter" ? VK_RETURN : a[2] == "escape" ? VK_ESCAPE : 0;
        if (!vk)
            return Fail("unknown key " + a[2]);
        // The dialog's own modal loop turns these into its default or cancel command.
        HWND target = GetDlgItem(w, 1) ? GetDlgItem(w, 1) : w;
        PostMessageA(target, WM_KEYDOWN, vk, 1);
        PostMessageA(target, WM_KEYUP, vk, 0xC0000001);
        return Ok();
    }
    HWND ctl = Control(w, a, 2);
    if (!ctl)
        return Fail("no control " + a[2] + " in \"" + a[1] + "\"");
    if (c == "settext") {
        SendMessageA(ctl, WM_SETTEXT, 0, (LPARAM)a[3].c_str());
        return Ok();
    }
    if (c == "gettext") {
        std::vector<char> buf(65536);
        SendMessageA(ctl, WM_GETTEXT, buf.size(), (LPARAM)buf.data());
        return Ok(buf.data());
    }
    if (c == "statics") {
        std::string out;
        EnumChildWindows(w, CollectStatic, reinterpret_cast<LPARAM>(&out));
        return Ok(out);
    }
    if (c == "checked")
        return Ok(SendMessageA(ctl, BM_GETCHECK, 0, 0) == BST_CHECKED ? "1" : "0");
    if (c == "setcheck") {
        SendMessageA(ctl, BM_SETCHECK, a[3] == "1" ? BST_CHECKED : BST_UNCHECKED, 0);
        return Ok();
    }
    if (c == "visible")
        return Ok(IsWindowVisible(ctl) ? "1" : "0");
    if (c == "style") {
        char hex[64];
        snprintf(hex, sizeof hex, "%08lx %08lx", (unsigned long)GetWindowLongA(ctl, GWL_STYLE),
                 (unsigned long)GetWindowLongA(ctl, GWL_EXSTYLE));
        return Ok(hex);
    }
    if (c == "rect") {
        RECT r;
        GetWindowRect(ctl, &r);
        return Ok(Number(r.left) + " " + Number(r.top) + " " + Number(r.right) + " " +
                  Number(r.bottom));
    }
    if (c == "focus") {
        GUITHREADINFO info;
        memset(&info, 0, sizeof info);
        info.cbSize = sizeof info;
        DWORD thread = GetWindowThreadProcessId(w, nullptr);
        if (!GetGUIThreadInfo(thread, &info) || !info.hwndFocus)
            return Fail("no focus");
        return Ok(Number(GetDlgCtrlID(info.hwndFocus)));
    }
    return Fail("unknown command " + c);
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// One answer per line: newlines inside the output are sent as "\n".
std::string OneLine(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        if (ch == '\n')
            out += "\\n";
        else if (ch != '\r')
            out += ch;
    }
    return out;
}

int Serve()
{
    char line[70000];
    while (fgets(line, sizeof line, stdin)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (text.empty())
            continue;
        Result r = Run(SplitTabs(text));
        printf("%s %s\n", r.ok ? "ok" : "err", OneLine(r.text).c_str());
        fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || strcmp(argv[1], "--help") == 0) {
        fprintf(argc < 2 ? stderr : stdout,
                "usage: tevo-driver COMMAND ARGS... | tevo-driver serve\n");
        return argc < 2 ? 2 : 0;
    }
    if (strcmp(argv[1], "serve") == 0)
        return Serve();
    std::vector<std::string> args(argv + 1, argv + argc);
    Result r = Run(args);
    if (!r.ok) {
        fprintf(stderr, "tevo-driver: %s\n", r.text.c_str());
        return 1;
    }
    if (!r.text.empty())
        printf("%s\n", r.text.c_str());
    return 0;
}
