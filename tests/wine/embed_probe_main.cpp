// Reports the package resource of its own image the way the installer finds
// it, and whether its other resources still load. Output, one line:
//   package=<size> fnv=<hex> icon=ok dialog=ok string=ok version=ok named=ok
// ("package=none" when there is none). Exit code 0 when every other
// resource loaded, 1 otherwise.
#include <windows.h>
#include <stdio.h>
#include <string.h>

static unsigned Fnv1a(const unsigned char* p, unsigned long n)
{
    unsigned h = 2166136261u;
    for (unsigned long i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

static const char* Mark(bool ok, int* failures)
{
    if (!ok)
        ++*failures;
    return ok ? "ok" : "missing";
}

int main()
{
    HMODULE self = GetModuleHandleA(NULL);
    HRSRC package = FindResourceA(self, MAKEINTRESOURCEA(101), "bin");
    if (package) {
        HGLOBAL loaded = LoadResource(self, package);
        const unsigned char* bytes = static_cast<const unsigned char*>(LockResource(loaded));
        DWORD size = SizeofResource(self, package);
        printf("package=%lu fnv=%08x", static_cast<unsigned long>(size),
               bytes ? Fnv1a(bytes, size) : 0u);
    } else {
        printf("package=none");
    }
    int failures = 0;
    char text[64] = "";
    LoadStringA(self, 1, text, sizeof text);
    printf(" icon=%s", Mark(LoadIconA(self, MAKEINTRESOURCEA(102)) != NULL, &failures));
    printf(
        " dialog=%s",
        Mark(FindResourceA(self, MAKEINTRESOURCEA(103), MAKEINTRESOURCEA(5)) != NULL, &failures));
    printf(" string=%s", Mark(strcmp(text, "embed probe") == 0, &failures));
    printf(" version=%s",
           Mark(FindResourceA(self, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16)) != NULL, &failures));
    printf(" named=%s\n", Mark(FindResourceA(self, "note", "probe") != NULL, &failures));
    return failures == 0 ? 0 : 1;
}
