#!/usr/bin/env python3
"""The directory dialog of a setup with the feature node under Wine: the
space figures checked against the package and the drive, the system's
folder picker behind Browse, and a drive too small for the files refused
before anything is written, by hand and under /S."""

import os
import re
import shutil
import subprocess
import tempfile

from shell_common import (CREATE, DIRECTORY, IDC_TEXT, IDCANCEL, IDOK, close_message,
                          confirm_directory, exists, finish, message_text, setup,
                          start_and_accept, test_root)
from setup_names import IDC_BROWSE, IDC_SPACE
from wineharness import check, check_equal, main

# The picker Wine shows for SHBrowseForFolder.
PICKER = "Browse for Folder"


def shown_amount(size):
    """An amount as the dialog shows it: the largest unit in which it is
    below 1024 (KB at least), one decimal, rounded down."""
    units = "KMGT"
    unit = 0
    while unit < 3 and size >= 1 << 20:
        size >>= 10
        unit += 1
    return "%d.%d %sB" % (size >> 10, (size & 1023) * 10 >> 10, units[unit])


def package_bytes(s):
    """The bytes the shell_app setup installs: its folder in the build tree."""
    folder = s.bin("tests/wine/shell_app_files")
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, names in os.walk(folder)
               for f in names)


def figures(s):
    """The two figure lines under the directory field, as (required, available)."""
    text = s.driver("statics", DIRECTORY).split(" | ")
    lines = [t for t in text if t.startswith("Space required: ")]
    check(len(lines) == 1, "one static holds the figures: %r" % text)
    required, _, available = lines[0].partition("\n")
    check(available.startswith("Space available: "), "second line: %r" % lines[0])
    return required[len("Space required: "):], available[len("Space available: "):]


def in_bytes(amount):
    number, unit = amount.split()
    return float(number) * 1024 ** ("KMGT".index(unit[0]) + 1)


def test_figures_follow_the_path(s):
    root = test_root(s)
    proc = start_and_accept(s, "shell_app")
    s.screenshot("directory")
    required, available = figures(s)
    check_equal(required, shown_amount(package_bytes(s)), "space required: the package's files")
    # The drive of the proposed folder (not made yet): C:, the prefix's file system.
    stats = os.statvfs(s.unix_path("C:\\"))
    free = stats.f_bavail * stats.f_frsize
    check(abs(in_bytes(available) - free) <= max(free * 0.02, 1 << 30),
          "space available %s, the drive has %s" % (available, shown_amount(free)))
    # A text that names no folder yet has no drive to ask; a network path
    # is asked only on OK, not while its server's name is being typed.
    for text in ("no drive here", "\\\\tevo-no-such-server\\share\\App"):
        s.set_text(DIRECTORY, IDC_TEXT, text)
        check_equal(figures(s), (required, "unknown"), "figures for %r" % text)
    s.set_text(DIRECTORY, IDC_TEXT, root + "\\App")
    check(figures(s)[1] != "unknown", "a full path's drive is asked again")
    confirm_directory(s, root + "\\App")
    finish(s, proc)
    check(exists(s, root + "\\App\\bin\\shell-recorder.exe"), "installed where typed")


def test_browse_picks_a_folder(s):
    root = test_root(s)
    proc = start_and_accept(s, "shell_app")
    # The picker is asked to open at the typed folder (Wine's opens at the
    # desktop all the same); OK takes the folder it shows, with the
    # product's own folder below it, as the proposed folder has.
    s.set_text(DIRECTORY, IDC_TEXT, root)
    s.click(DIRECTORY, IDC_BROWSE)
    s.wait(PICKER)
    s.screenshot("picker")
    s.click(PICKER, IDOK)
    s.gone(PICKER)
    picked = s.get_text(DIRECTORY, IDC_TEXT)
    folder, _, name = picked.rpartition("\\")
    check_equal(name, "Shell App", "the product's folder below the picked one")
    check(re.match(r"[A-Za-z]:\\", folder) and os.path.isdir(s.unix_path(folder)),
          "a folder that is there: %r" % folder)
    check(figures(s)[1] != "unknown", "figures for the picked folder")
    # Cancelled, the picker leaves the text as it was.
    s.set_text(DIRECTORY, IDC_TEXT, root + "\\Typed")
    s.click(DIRECTORY, IDC_BROWSE)
    s.wait(PICKER)
    s.click(PICKER, IDCANCEL)
    s.gone(PICKER)
    check_equal(s.get_text(DIRECTORY, IDC_TEXT), root + "\\Typed", "a cancelled pick")
    confirm_directory(s, picked)
    finish(s, proc)
    check(exists(s, picked + "\\readme.txt"), "installed where picked")


class SmallDrive:
    """A 16 KB tmpfs mounted as the prefix's drive T: (needs root)."""

    def __init__(self, s):
        self.folder = tempfile.mkdtemp(prefix="tevo-small-drive-")
        self.mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs",
                                       self.folder], stderr=subprocess.DEVNULL).returncode == 0
        self.link = os.path.join(s.prefix, "dosdevices", "t:")
        if self.mounted:
            os.symlink(self.folder, self.link)

    def close(self):
        if os.path.islink(self.link):
            os.unlink(self.link)
        if self.mounted:
            subprocess.run(["umount", self.folder])
        shutil.rmtree(self.folder, ignore_errors=True)


def test_small_drive_refused(s):
    drive = SmallDrive(s)
    try:
        if not drive.mounted:
            print("SKIP test_small_drive_refused: no tmpfs could be mounted (not root)")
            return
        target = "T:\\Apps\\Shell App"
        proc = start_and_accept(s, "shell_app")
        s.set_text(DIRECTORY, IDC_TEXT, target)
        required, available = figures(s)
        check(in_bytes(available) < in_bytes(required), "figures show the shortfall: %s of %s"
              % (available, required))
        s.click(DIRECTORY, IDOK)
        check_equal(message_text(s, CREATE),
                    "There is not enough space on the drive for %s." % target, "refusal")
        s.screenshot("too-small")
        close_message(s, CREATE)
        check_equal(os.listdir(drive.folder), [], "nothing written on the small drive")
        # As after any folder refused: failed, unless a later folder installs.
        s.click(DIRECTORY, IDCANCEL)
        check_equal(s.exit_code(proc), 1, "cancelled after the refusal")
        # Without a window: exit code 1, nothing written.
        code, _ = s.run(setup(s, "shell_app"), "/S", "/D=" + target, timeout=120)
        check_equal(code, 1, "/S exit code on a drive too small")
        check_equal(os.listdir(drive.folder), [], "nothing written under /S")
    finally:
        drive.close()


if __name__ == "__main__":
    main(test_figures_follow_the_path, test_browse_picks_a_folder, test_small_drive_refused)
