#!/usr/bin/env python3
"""The installer's step sequence under Wine: the ways a run ends before
anything is installed, and what the first two dialogs show."""

from shell_common import (BACKGROUND, COMPLETE, DIRECTORY, IDCANCEL, IDC_TEXT, IDOK, LICENSE,
                          default_directory, exists, setup, start_and_accept)
from wineharness import check, check_equal, main

APP_NAME = "Shell App"
WS_EX_APPWINDOW = 0x00040000


def numbers(text):
    return [int(v) for v in text.split()]


def check_layout(s):
    """The background window covers the work area without a frame, and the
    licence dialog is centred in it (halves taken separately)."""
    left, top, right, bottom = numbers(s.driver("workarea"))
    check_equal(numbers(s.driver("rect", BACKGROUND)), [left, top, right, bottom],
                "background window covers the work area")
    style, exstyle = (int(v, 16) for v in s.driver("style", BACKGROUND).split())
    check_equal(style & 0xF0CF0000, 0x90000000, "background style: popup, visible, no frame")
    check(exstyle & WS_EX_APPWINDOW, "background has a taskbar button")
    d_left, d_top, d_right, d_bottom = numbers(s.driver("rect", LICENSE))
    width, height = d_right - d_left, d_bottom - d_top
    check_equal([d_left, d_top],
                [left + int((right - left) / 2) - int(width / 2),
                 top + int((bottom - top) / 2) - int(height / 2)],
                "licence dialog centred in the work area")


def test_refuse_licence(s):
    target = default_directory(s, APP_NAME)
    check(not exists(s, target), "%s exists before the run" % target)
    proc = s.start(setup(s, "shell_app"))
    s.wait(LICENSE)
    s.screenshot("licence")
    check_layout(s)
    text = s.get_text(LICENSE, IDC_TEXT)
    check(text.startswith("tEvo Shell test licence."), "licence text shown: %r" % text)
    check_equal(s.driver("focus", LICENSE), str(IDOK), "focus on the Yes button")
    s.driver("key", LICENSE, "escape")  # Escape answers "&No"
    check_equal(s.exit_code(proc), 2, "exit code after refusing (declined)")
    check(not exists(s, target), "refusing created %s" % target)


def test_no_licence_node(s):
    """A package without a licence ends the run like a refusal."""
    target = default_directory(s, "Shell Plain")
    proc = s.start(setup(s, "shell_nolicence"))
    check_equal(s.exit_code(proc), 2, "exit code without a licence (nothing installed, as declined)")
    check(not exists(s, target), "the run created %s" % target)


def test_cancel_directory(s):
    target = default_directory(s, APP_NAME)
    proc = s.start(setup(s, "shell_app"))
    s.wait(LICENSE)
    s.driver("key", LICENSE, "enter")  # Enter answers "&Yes"
    s.wait(DIRECTORY)
    s.screenshot("directory")
    check_equal(s.get_text(DIRECTORY, IDC_TEXT), target, "proposed directory")
    check_equal(s.driver("focus", DIRECTORY), str(IDOK), "focus on OK")
    s.click(DIRECTORY, IDCANCEL)
    check_equal(s.exit_code(proc), 2, "exit code after cancelling")
    check(not exists(s, target), "cancelling created %s" % target)
    check(COMPLETE not in s.windows(), "no completion dialog")


def test_long_default_cut_to_field(s):
    """A default path longer than its 256-byte field is cut to 255 characters."""
    name = "Long Application Name " * 11 + "End"
    proc = start_and_accept(s, "shell_longname")
    proposed = s.get_text(DIRECTORY, IDC_TEXT)
    check_equal(proposed, default_directory(s, name)[:255], "proposed directory cut to its field")
    s.click(DIRECTORY, IDCANCEL)
    check_equal(s.exit_code(proc), 2, "exit code after cancelling")


if __name__ == "__main__":
    main(test_refuse_licence, test_no_licence_node, test_cancel_directory,
         test_long_default_cut_to_field)
