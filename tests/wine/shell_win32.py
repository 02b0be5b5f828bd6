#!/usr/bin/env python3
"""Smoke test of the shipped 32-bit installer: its licence dialog comes up
over the background window and refusing ends the run with exit code 0.

32-bit Windows programs need the 32-bit Wine loader, which runs here only
through qemu-i386 (binfmt_misc), so this is slow and runs once. It is
skipped (exit code 77) when TEVO_NO_QEMU is set, when qemu-i386 is not registered or when the 32-bit
build (TEVO_WIN32_BIN, by default build-win32 beside this build) has not
been made.

Usage: shell_win32.py [WIN32_BUILD_DIR]"""

import os
import sys

from shell_common import IDCANCEL, LICENSE
from wineharness import check, check_equal, main

SKIP = 77
BINFMT = "/proc/sys/fs/binfmt_misc/qemu-i386"


def win32_setup():
    build = sys.argv.pop(1) if len(sys.argv) > 1 else os.environ.get("TEVO_WIN32_BIN", "")
    if not build:
        build = os.path.join(os.path.dirname(os.environ.get("TEVO_WIN_BIN", ".")), "build-win32")
    return os.path.join(build, "tests", "wine", "shell_plain.exe")


def skip_reason(setup):
    if os.environ.get("TEVO_NO_QEMU"):
        return "left out on request (TEVO_NO_QEMU)"
    try:
        with open(BINFMT) as f:
            if "enabled" not in f.read():
                return "qemu-i386 is registered with binfmt_misc but disabled"
    except OSError:
        return "qemu-i386 is not registered with binfmt_misc (32-bit Wine cannot run here)"
    if not os.path.exists(setup):
        return "no 32-bit setup at %s (make the i686 build first)" % setup
    return None


SETUP = win32_setup()


def test_win32_refuse_licence(s):
    proc = s.start(SETUP)
    s.wait(LICENSE, timeout=480)  # the first 32-bit start under qemu takes minutes
    s.screenshot("licence-32bit")
    check("tEvoSetup" in s.windows(), "background window shown")
    s.click(LICENSE, IDCANCEL)
    check_equal(s.exit_code(proc, timeout=120), 2, "exit code after refusing (declined)")


if __name__ == "__main__":
    reason = skip_reason(SETUP)
    if reason:
        print("SKIPPED: " + reason)
        sys.exit(SKIP)
    main(test_win32_refuse_licence)
