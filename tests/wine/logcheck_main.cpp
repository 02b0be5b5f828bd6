// logcheck DIR: writes the uninstall log of a whole example run into the
// existing Windows directory DIR through the installer's own log writer, so
// the test can compare the bytes the real C runtime's text mode produced.
#include "tests/wine/logcheck_example.h"

#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: logcheck DIR\n");
        return 2;
    }
    if (!WriteExampleLog(argv[1])) {
        fprintf(stderr, "logcheck: cannot open the log in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
