// pkgcheck: proves the path from sources to a Windows program reading its
// own package. Finds resource 101 of type "bin" in its own module, walks the
// package the way the installer loads it, and prints the same tree as
// `tevo-build list`. Exit 0 when the package loads fully, 1 otherwise.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "builder/read/listing.h"

int main()
{
    // Binary stdout, so the listing matches the host tool's byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
    HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(101), "bin");
    HGLOBAL loaded = found ? LoadResource(NULL, found) : NULL;
    const uint8_t* bytes = loaded ? (const uint8_t*)LockResource(loaded) : NULL;
    DWORD size = found ? SizeofResource(NULL, found) : 0;
    if (!bytes) {
        fprintf(stderr, "pkgcheck: no resource 101 of type \"bin\" in this program\n");
        return 1;
    }
    PackageListing listing;
    bool complete = ListPackage(bytes, size, listing);
    PrintPackageListing(listing, stdout);
    fflush(stdout);
    if (!complete) {
        fprintf(stderr, "pkgcheck: package does not load: %s\n", listing.error);
        return 1;
    }
    return 0;
}
