#!/usr/bin/env python3
"""A setup whose package is missing or damaged says so and ends with exit
code 1, without showing a step or creating anything."""

from shell_common import DAMAGED, DAMAGED_MESSAGE, IDOK, message_text
from wineharness import check, check_equal, main


def check_damaged(s, exe, shot=None):
    proc = s.start(exe)
    check_equal(message_text(s, DAMAGED), DAMAGED_MESSAGE, "message")
    if shot:
        s.screenshot(shot)
    check("tEvoSetup" not in s.windows(), "no background window")
    s.click(DAMAGED, IDOK)
    check_equal(s.exit_code(proc), 1, "exit code")


def test_stub_without_package(s):
    check_damaged(s, s.bin("tevo-stub.exe"), "damaged")


def test_garbage_package(s):
    check_damaged(s, s.bin("tests/wine/shell_garbage.exe"))


def test_cut_package(s):
    check_damaged(s, s.bin("tests/wine/shell_cut.exe"))


def test_checksum_mismatch(s):
    # Loads in full, but one bit of it changed: refused before the window.
    check_damaged(s, s.bin("tests/wine/shell_flipped.exe"))


if __name__ == "__main__":
    main(test_stub_without_package, test_garbage_package, test_cut_package, test_checksum_mismatch)
