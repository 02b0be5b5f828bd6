#!/usr/bin/env python3
"""What the installer refuses or adds beyond the plain steps: packages whose
files would land outside the install directory, "del=" and "icon=" entries
that point outside, and nested folders made and logged level by level."""

import os

from wineharness import check, check_equal, main
import install_common as ic
from setup_names import DAMAGED, DAMAGED_MESSAGE, IDOK

BASE = "C:\\Program Files\\tEvo\\"
KEY_PREFIX = ic.LOG_KEY_PREFIX


def test_unsafe_paths_are_refused_at_start(s):
    for path in ("..\\Escaped.txt", "sub\\..\\..\\Escaped.txt", "C:\\Escaped.txt",
                 "\\\\localhost\\c$\\Escaped.txt"):
        ic.remove_tree(s, BASE + "Escaped.txt")
        setup = ic.make_setup(s, "unsafe", "title=Mends Unsafe\r\n",
                              [("fine.txt", b"fine"), (path, b"escaped")], uninstaller=b"MZ")
        proc = s.start(setup)
        s.wait(DAMAGED)
        check_equal(s.driver("statics", DAMAGED), DAMAGED_MESSAGE, path + ": message")
        s.click(DAMAGED, IDOK)
        check_equal(s.exit_code(proc), 1, path + ": exit code")
        check(not ic.exists(s, BASE + "Escaped.txt"), path + ": nothing written outside")
        check(s.reg_query(ic.UNINSTALL_KEY + "Mends Unsafe", "DisplayName") is None,
              path + ": no Uninstall entry")


def test_nested_folders(s):
    d = BASE + "Nested Folders"
    ic.remove_tree(s, d)
    setup = ic.make_setup(s, "nestedfolders", "title=Mends Nested\r\n", [
        ("a\\b\\c\\deep.txt", b"deep"), ("a\\top.txt", b"top"), ("x\\y.txt", b"y")])
    ic.install(s, setup, d)
    check_equal(ic.read(s, d + "\\a\\b\\c\\deep.txt"), b"deep", "deep file")
    check_equal(ic.log_lines(s, d), [
        "file=" + d + "\\uninstall.inf", "dir=" + d, KEY_PREFIX + "Mends Nested",
        "file=" + d + "\\a\\b\\c\\deep.txt",
        "dir=" + d + "\\a\\b\\c", "dir=" + d + "\\a\\b", "dir=" + d + "\\a",
        "file=" + d + "\\a\\top.txt", "dir=" + d + "\\a",
        "file=" + d + "\\x\\y.txt", "dir=" + d + "\\x",
        "dir=" + d], "uninstall.inf")


def test_entries_pointing_outside(s):
    d = BASE + "Outside Entries"
    ic.remove_tree(s, d)
    programs = ic.programs_folder(s)
    outside_link = programs + "\\Mends Escaped.lnk"
    ic.remove_tree(s, outside_link)
    script = ("title=Mends Outside\r\n"
              "icon=app.exe,..\\Mends Escaped\r\n"
              "icon=app.exe,Mends Inside\r\n"
              "del=..\\..\\outside.ini\r\n"
              "del=C:\\boot.ini\r\n"
              "del=inside.ini\r\n")
    setup = ic.make_setup(s, "outside", script, [("app.exe", b"MZ")])
    ic.install(s, setup, d)
    check(not ic.exists(s, outside_link), "no shortcut outside the product folder")
    check_equal(ic.log_lines(s, d)[4:], [
        "dir=" + programs + "\\tEvo", "file=" + programs + "\\tEvo\\Mends Inside.lnk",
        "file=" + d + "\\inside.ini", "dir=" + d], "records after the files")


if __name__ == "__main__":
    main(test_unsafe_paths_are_refused_at_start, test_nested_folders, test_entries_pointing_outside)
