#!/usr/bin/env python3
"""Setups in the streamed form (tevo-build --stream), as big applications
are shipped: the files are expanded as they are written, through one window,
programs through the code filter; what was installed is byte for byte what
was packed, a later file copying from an earlier one; the install step shows
the file being written and a progress bar, and its Cancel stops after the
current file (so does closing the setup's window), exit code 2, what was
written uninstalling completely; so does a setup killed while it writes."""

import random

from wineharness import check, check_equal, main
import install_common as ic
from setup_deploy import make_setup, run_quiet
from deploy_faults import (entries_named, files_below, kill_while_writing_and_uninstall,
                           quiet_uninstall, script, unnamed_files)
from setup_names import BACKGROUND, IDC_FILE, IDC_PROGRESS, PROGRESS, STOP_QUESTION

BASE = "C:\\Program Files\\tEvo\\"


def programs(s):
    """Real Windows programs as files: the stub and the uninstaller."""
    with open(s.bin("tevo-stub.exe"), "rb") as f:
        stub = f.read()
    with open(s.bin("uninstall/tevo-uninstall.exe"), "rb") as f:
        uninstaller = f.read()
    return stub, uninstaller


def test_a_streamed_setup_installs_what_was_packed(s):
    stub, uninstaller = programs(s)
    pattern = bytes(range(256)) * 4096
    files = [("bin\\stub.exe", stub), ("bin\\uninstall.exe", uninstaller),
             ("data\\pattern.bin", pattern), ("data\\again.bin", pattern[7:] + stub),
             ("empty.txt", b""), ("readme.txt", b"Read me.\r\n" * 40)]
    setup = make_setup(s, "streamed", script("Streamed", "Streamed 1.0"), files, "--stream")
    folder = BASE + "Streamed"
    check_equal(run_quiet(s, setup, "/S"), 0, "exit code of /S")
    for path, data in files:
        check_equal(ic.read(s, folder + "\\" + path), data, path)
    check_equal(unnamed_files(s, folder), [], "the log names every file")
    check_equal(quiet_uninstall(s, "Streamed 1.0"), 0, "its uninstall")
    check(not ic.exists(s, folder), "nothing of it is left")


def test_a_cut_streamed_setup_installs_nothing(s):
    """The package lies after the image: a setup cut short (a download that
    stopped) still starts, reads its own file, and refuses what is missing."""
    files = [("data\\one.bin", bytes(range(256)) * 2000), ("two.txt", b"two\r\n")]
    setup = make_setup(s, "cut", script("Cut", "Cut 1.0"), files, "--stream")
    with open(setup, "rb") as f:
        whole = f.read()
    with open(setup, "wb") as f:
        f.write(whole[:-1000])
    check_equal(run_quiet(s, setup, "/S"), 1, "exit code of a cut setup")
    check(not ic.exists(s, BASE + "Cut"), "nothing of it is installed")
    check_equal(entries_named(s, "Cut"), [], "nor listed")


def test_a_killed_streamed_install_is_uninstalled_completely(s):
    kill_while_writing_and_uninstall(s, "BigStream", "--stream")


def bar_fill(shot, rect):
    """The share of the bar's middle row in the colour of its left end, and
    whether its right end has another colour (the part not yet filled)."""
    left, top, right, bottom = rect
    y = (top + bottom) // 2
    row = [shot.pixel(x, y) for x in range(left + 3, right - 3)]
    filled = row[0]
    return sum(1 for p in row if p == filled) / len(row), row[-1] != filled


def test_the_progress_window_and_its_cancel(s):
    data = random.Random(5).randbytes(54 << 20)
    files = [("data\\first.bin", data[:30 << 20])]
    files += [("data\\more%d.bin" % n, data[(30 + 4 * n) << 20:(34 + 4 * n) << 20])
              for n in range(6)]
    setup = make_setup(s, "progress", script("Progress", "Progress 1.0"), files, "--level",
                       "fast", "--stream")
    folder = BASE + "Progress"
    proc = ic.start_and_accept(s, setup)
    ic.confirm_directory(s, folder)
    s.wait(PROGRESS)
    # Closing the background window asks too, and No goes on with the install.
    s.driver("close", BACKGROUND)
    s.wait(STOP_QUESTION)
    s.click(STOP_QUESTION, 7)  # No
    s.gone(STOP_QUESTION)  # so that the question below is the next one
    s.click(PROGRESS, 2)  # Cancel: the question comes once the current file is written
    s.wait(STOP_QUESTION)
    check(s.get_text(PROGRESS, IDC_FILE).startswith(folder + "\\data\\"),
          "the window names the file being written")
    s.driver("move", STOP_QUESTION, 0, 0)  # aside, to see the window it covers
    rect = [int(v) for v in s.driver("rect", PROGRESS, IDC_PROGRESS).split()]
    share, rest_empty = bar_fill(s.screenshot("progress"), rect)
    check(0.2 < share < 0.95 and rest_empty,
          "the bar shows part of the bytes written: %.2f of its width filled" % share)
    s.click(STOP_QUESTION, 6)  # Yes
    check_equal(s.exit_code(proc), 2, "exit code of a cancelled install")
    written = files_below(s, folder)
    check(0 < len(written) < len(files) + 1, "stopped after a file: %d written" % len(written))
    check_equal(unnamed_files(s, folder), [], "the log names every file written")
    check_equal(entries_named(s, "Progress"), ["Progress 1.0"], "what was written is listed")
    check_equal(quiet_uninstall(s, "Progress 1.0"), 0, "its uninstall")
    check(not ic.exists(s, folder), "nothing of it is left")


if __name__ == "__main__":
    main(test_a_streamed_setup_installs_what_was_packed, test_a_cut_streamed_setup_installs_nothing,
         test_the_progress_window_and_its_cancel,
         test_a_killed_streamed_install_is_uninstalled_completely)
