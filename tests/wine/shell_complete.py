#!/usr/bin/env python3
"""The completion dialog under Wine: the offer to start the application,
the start of the first "icon=" entry, and no offer without one."""

from shell_common import (COMPLETE, IDC_RUN_APP, IDOK, confirm_directory, exists,
                          start_and_accept, test_root, wait_for_file)
from wineharness import check, check_equal, main


def run_to_completion(s, name):
    root = test_root(s)
    target = root + "\\App"
    proc = start_and_accept(s, name)
    confirm_directory(s, target)
    s.wait(COMPLETE)
    return proc, target


def check_recorded_start(s, target):
    lines = wait_for_file(s, target + "\\bin\\recorder.txt").decode("latin-1").splitlines()
    record = dict(line.split("=", 1) for line in lines)
    check("shell-recorder.exe" in record["cmdline"] and
          record["cmdline"].endswith(" /first second"),
          "started with its arguments: %r" % record["cmdline"])
    check_equal(record["cwd"].lower(), target.lower(), "working directory")


def check_run_box(s, shown):
    """The run box is shown and checked with an "icon=" entry, else hidden and clear."""
    state = "1" if shown else "0"
    check_equal(s.driver("visible", COMPLETE, IDC_RUN_APP), state, "run box shown")
    check_equal(s.driver("checked", COMPLETE, IDC_RUN_APP), state, "run box checked")


def close_complete(s, proc, close_box=False):
    """Leaves the completion dialog by OK or by its close box; the run ends with 0."""
    if close_box:
        s.driver("close", COMPLETE)
    else:
        s.click(COMPLETE, IDOK)
    check_equal(s.exit_code(proc), 0, "exit code")


def test_launch_first_icon(s):
    proc, target = run_to_completion(s, "shell_app")
    s.screenshot("complete")
    check_run_box(s, True)
    close_complete(s, proc)
    check_recorded_start(s, target)


def test_close_box_starts_too(s):
    proc, target = run_to_completion(s, "shell_app")
    close_complete(s, proc, close_box=True)
    check_recorded_start(s, target)


def test_no_icon_hides_box(s):
    proc, target = run_to_completion(s, "shell_plain")
    s.screenshot("complete-no-icon")
    check_run_box(s, False)
    close_complete(s, proc)
    check(exists(s, target + "\\readme.txt"), "installed")


if __name__ == "__main__":
    main(test_launch_first_icon, test_close_box_starts_too, test_no_icon_hides_box)
