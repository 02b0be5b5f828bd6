#pragma once

// Lets the package load put large expansions in large pages where the system
// offers them (transparent huge pages on Linux, when asked for per region).
// A file of 100 MB expands into 25,000 pages of 4 KiB, and on a virtual
// machine the first write to each page can cost as much as expanding it;
// in 2 MiB pages that cost all but goes. Elsewhere it changes nothing.
void UseLargePagesForPackages();
