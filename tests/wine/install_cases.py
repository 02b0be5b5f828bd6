#!/usr/bin/env python3
"""Install step cases beyond the example run: packages without an
uninstaller, file nodes without a path, empty and repeated files, a nested
registry key, and the shapes a shortcut entry can take."""

import os

from wineharness import check, check_equal, main
import install_common as ic
import install_lnkfile as lnkfile

BASE = "C:\\Program Files\\tEvo\\"
KEY_PREFIX = ic.LOG_KEY_PREFIX


def test_without_uninstaller_node(s):
    d = BASE + "NoUninstaller"
    windir = ic.windows_dir(s)
    ic.remove_tree(s, d)
    ic.remove_tree(s, windir + "\\" + ic.UNINSTALLER_FILE)
    setup = ic.make_setup(s, "nouninst", "title=Cases NoUninstaller\r\n", [("a.txt", b"a")])
    ic.install(s, setup, d)
    check(not ic.exists(s, windir + "\\" + ic.UNINSTALLER_FILE), "no uninstaller written")
    check_equal(s.reg_query(ic.UNINSTALL_KEY + "Cases NoUninstaller", "UninstallString"),
                ic.uninstall_string(s, d),
                "UninstallString still names the uninstaller")
    check_equal(ic.log_lines(s, d), [
        "file=" + d + "\\uninstall.inf", "dir=" + d, KEY_PREFIX + "Cases NoUninstaller",
        "file=" + d + "\\a.txt", "dir=" + d], "uninstall.inf")


def test_file_nodes(s):
    d = BASE + "FileNodes"
    ic.remove_tree(s, d)
    setup = ic.make_setup(
        s, "filenodes", "title=Cases FileNodes\r\n",
        files=[("empty.txt", b""), ("same.txt", b"first"), ("\\lead.txt", b"lead"),
               ("same.txt", b"second")],
        uninstaller=b"MZ cases", nopath=[b"no path node"])
    ic.install(s, setup, d)
    check_equal(ic.read(s, d + "\\empty.txt"), b"", "size-0 file")
    check_equal(ic.read(s, d + "\\same.txt"), b"second", "the later node wins")
    check_equal(ic.read(s, d + "\\lead.txt"), b"lead", "a leading backslash is dropped")
    check_equal(sorted(n.lower() for n in os.listdir(s.unix_path(d))),
                ["empty.txt", "lead.txt", "same.txt", "uninstall.inf"], "nothing else written")
    check_equal(ic.log_lines(s, d), [
        "file=" + d + "\\uninstall.inf", "dir=" + d, KEY_PREFIX + "Cases FileNodes",
        "file=" + d + "\\empty.txt", "file=" + d + "\\same.txt", "file=" + d + "\\lead.txt",
        "file=" + d + "\\same.txt", "dir=" + d], "uninstall.inf")


def test_title_with_backslash(s):
    d = BASE + "Nested"
    title = "Cases\\Nested App"
    ic.remove_tree(s, d)
    setup = ic.make_setup(s, "nested", "title=" + title + "\r\n", [("a.txt", b"a")])
    ic.install(s, setup, d)
    check_equal(s.reg_query(ic.UNINSTALL_KEY + title, "DisplayName"), title, "nested key")
    check_equal(ic.log_lines(s, d)[2], KEY_PREFIX + title, "regkey= names the whole path")


SHORTCUTS = [
    # entry, link name, target (below the install directory), arguments, description
    ("casesapp.exe,Cases App", "Cases App", "casesapp.exe", None, "Cases App"),
    ("casesargs.exe /x", "casesargs.exe", "casesargs.exe", "/x", "casesargs.exe /x"),
    ("casesplain.exe", "casesplain.exe", "casesplain.exe", None, "casesplain.exe"),
    ("casesempty.exe ,Cases Empty", "Cases Empty", "casesempty.exe", "", "Cases Empty"),
    ("bin\\casesbin.exe -a b,Cases Bin, Two", "Cases Bin, Two", "bin\\casesbin.exe", "-a b",
     "Cases Bin, Two"),
]


def test_shortcut_shapes(s):
    d = BASE + "Shortcuts"
    ic.remove_tree(s, d)
    programs = ic.programs_folder(s)
    folder = programs + "\\tEvo"
    for _, name, _, _, _ in SHORTCUTS:
        ic.remove_tree(s, folder + "\\" + name + ".lnk")
    script = "title=Cases Shortcuts\r\n" + "".join("icon=%s\r\n" % e[0] for e in SHORTCUTS)
    setup = ic.make_setup(s, "shortcuts", script, [("casesapp.exe", b"MZ")])
    ic.install(s, setup, d)

    expected_records = []
    for _, name, _, _, _ in SHORTCUTS:
        expected_records += ["dir=" + folder, "file=" + folder + "\\" + name + ".lnk"]
    check_equal(ic.log_lines(s, d)[4:-1], expected_records, "shortcut records")

    for entry, name, target, arguments, description in SHORTCUTS:
        path = folder + "\\" + name + ".lnk"
        got = ic.link(s, path)
        check_equal(got, (d + "\\" + target, arguments or "", d, description), entry)
        parsed = lnkfile.parse(ic.read(s, path))
        check_equal(parsed.description, description, entry + ": stored description")
        check_equal(parsed.working_dir, d, entry + ": stored working directory")
        check_equal(parsed.arguments, arguments, entry + ": stored arguments")


if __name__ == "__main__":
    main(test_without_uninstaller_node, test_file_nodes, test_title_with_backslash,
         test_shortcut_shapes)
