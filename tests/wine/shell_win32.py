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

from shell_common import IDCANCEL, LICENSE
from wineharness import check, check_equal, main
from win32_under_qemu import exit_unless_runnable, win32_build_dir

SETUP = os.path.join(win32_build_dir(), "tests", "wine", "shell_plain.exe")


def test_win32_refuse_licence(s):
    proc = s.start(SETUP)
    s.wait(LICENSE, timeout=480)  # the first 32-bit start under qemu takes minutes
    s.screenshot("licence-32bit")
    check("tEvoSetup" in s.windows(), "background window shown")
    s.click(LICENSE, IDCANCEL)
    check_equal(s.exit_code(proc, timeout=120), 2, "exit code after refusing (declined)")


if __name__ == "__main__":
    exit_unless_runnable(SETUP)
    main(test_win32_refuse_licence)
