#!/usr/bin/env python3
"""The twelve-record example run: readme.txt, data\\a.dat and data\\b.dat,
title "Demo 1.0", one shortcut "demo.exe /s,Demo", one "del=demo.ini",
installed into C:\\Program Files\\tEvo\\Demo by a setup made with tevo-build."""

import os

from wineharness import check, check_equal, main
import install_common as ic
import install_lnkfile as lnkfile

DIR = "C:\\Program Files\\tEvo\\Demo"
TITLE = "Demo 1.0"
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "install", "demo")


def fixture(relative):
    with open(os.path.join(FIXTURE, relative), "rb") as f:
        return f.read()


def test_example_run(s):
    ic.remove_tree(s, DIR)
    programs = ic.programs_folder(s)
    windir = ic.windows_dir(s)
    ic.install(s, s.bin("tests/wine/install_demo.exe"), DIR)

    check_equal(ic.log_lines(s, DIR), [
        "file=" + DIR + "\\uninstall.inf",
        "dir=" + DIR,
        ic.LOG_KEY_PREFIX + TITLE,
        "file=" + DIR + "\\readme.txt",
        "file=" + DIR + "\\data\\a.dat",
        "dir=" + DIR + "\\data",
        "file=" + DIR + "\\data\\b.dat",
        "dir=" + DIR + "\\data",
        "dir=" + programs + "\\tEvo",
        "file=" + programs + "\\tEvo\\Demo.lnk",
        "file=" + DIR + "\\demo.ini",
        "dir=" + DIR,
    ], "uninstall.inf")

    for relative in ("readme.txt", "data\\a.dat", "data\\b.dat"):
        check_equal(ic.read(s, DIR + "\\" + relative), fixture("files/" + relative.replace("\\", "/")),
                    relative)
    with open(s.bin("uninstall/tevo-uninstall.exe"), "rb") as f:
        check_equal(ic.read(s, windir + "\\" + ic.UNINSTALLER_FILE), f.read(), "uninstaller copy")

    check_equal(s.reg_query(ic.UNINSTALL_KEY + TITLE, "DisplayName"), TITLE, "DisplayName")
    check_equal(s.reg_query(ic.UNINSTALL_KEY + TITLE, "UninstallString"),
                ic.uninstall_string(s, DIR), "UninstallString")

    lnk = programs + "\\tEvo\\Demo.lnk"
    check_equal(ic.link(s, lnk), (DIR + "\\demo.exe", "/s", DIR, "Demo"), "Demo.lnk")
    stored = lnkfile.parse(ic.read(s, lnk))
    check_equal((stored.arguments, stored.working_dir, stored.description), ("/s", DIR, "Demo"),
                "Demo.lnk as stored")


if __name__ == "__main__":
    main(test_example_run)
