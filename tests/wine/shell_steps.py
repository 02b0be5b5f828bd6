#!/usr/bin/env python3
"""The installer's step sequence under Wine: the ways a run ends before
anything is installed, and what the first two dialogs show."""

from shell_common import (COMPLETE, DIRECTORY, IDCANCEL, IDC_TEXT, IDOK, LICENSE, default_directory,
                          exists, setup)
from wineharness import check, check_equal, main

APP_NAME = "Shell App"


def test_refuse_licence(s):
    target = default_directory(s, APP_NAME)
    check(not exists(s, target), "%s exists before the run" % target)
    proc = s.start(setup(s, "shell_app"))
    s.wait(LICENSE)
    s.screenshot("licence")
    text = s.get_text(LICENSE, IDC_TEXT)
    check(text.startswith("tEvo Shell test licence."), "licence text shown: %r" % text)
    check_equal(s.driver("focus", LICENSE), str(IDOK), "focus on the Yes button")
    s.driver("key", LICENSE, "escape")  # Escape answers "&No"
    check_equal(s.exit_code(proc), 0, "exit code after refusing")
    check(not exists(s, target), "refusing created %s" % target)


def test_no_licence_node(s):
    """A package without a licence ends the run like a refusal."""
    target = default_directory(s, "Shell Plain")
    proc = s.start(setup(s, "shell_nolicence"))
    check_equal(s.exit_code(proc), 0, "exit code without a licence")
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
    check_equal(s.exit_code(proc), 0, "exit code after cancelling")
    check(not exists(s, target), "cancelling created %s" % target)
    check(COMPLETE not in s.windows(), "no completion dialog")


if __name__ == "__main__":
    main(test_refuse_licence, test_no_licence_node, test_cancel_directory)
