#!/usr/bin/env python3
"""The uninstaller is no tool to delete arbitrary things: a forged log that
names files outside the install folder, climbs out with "..", or names a key
outside the Uninstall key touches none of them; a missing log, a file that
is no log and no argument at all are refused with a message and exit code 1;
a title with a backslash (nested keys) and an install folder typed with a
trailing backslash (doubled backslashes in the log) are removed whole."""

from wineharness import check, check_equal, main
import install_common as ic
import uninstall_common as uc
from setup_names import RUN_KEY

EXAMPLE = "Demo 1.0"


def test_forged_log(s):
    directory = "C:\\Apps\\Forged"
    ic.install(s, s.bin("tests/wine/uninstall_example.exe"), directory)
    windir = ic.windows_dir(s)
    if not ic.exists(s, windir + "\\win.ini"):
        uc.write_host(s, windir + "\\win.ini", b"[windows]\r\n")
    win_ini = ic.read(s, windir + "\\win.ini")
    uc.write_host(s, "C:\\Outside\\keep.txt", b"keep")
    s.run("reg", "add", RUN_KEY, "/v", "tEvoKeep", "/d", "keep", "/f")
    forged = [
        "file=" + windir + "\\win.ini",
        "file=" + directory + "\\..\\..\\Outside\\keep.txt",
        "file=" + directory + "\\data\\..\\..\\..\\Outside\\keep.txt",
        "dir=C:\\Outside",
        "regkey=Software\\Microsoft\\Windows\\CurrentVersion\\Run",
        "regkey=Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\..\\Run",
    ]
    log = ic.read(s, directory + "\\uninstall.inf") + "".join(r + "\r\n" for r in forged).encode("latin-1")
    uc.write_host(s, directory + "\\uninstall.inf", log)

    text, code = uc.answer_and_finish(s, uc.start_uninstall_string(s, EXAMPLE))
    check_equal(code, 1, "exit code with records skipped")
    for record in forged:
        check(record.partition("=")[2] + " - outside the product's folders, not touched" in text,
              "the final message lists %s: %r" % (record, text))
    check_equal(ic.read(s, windir + "\\win.ini"), win_ini, "win.ini")
    check_equal(ic.read(s, "C:\\Outside\\keep.txt"), b"keep", "a file outside")
    check_equal(s.reg_query(RUN_KEY, "tEvoKeep"), "keep", "the Run key")
    # The product itself is removed all the same.
    check(not ic.exists(s, directory), "install folder gone")
    check(s.reg_query(ic.UNINSTALL_KEY + EXAMPLE, "DisplayName") is None, "entry gone")


def test_bad_logs(s):
    program = s.bin("uninstall/tevo-uninstall.exe")
    uc.write_host(s, "C:\\NotALog\\uninstall.inf", b"[Setup]\r\nfile=C:\\NotALog\\keep.txt\r\n")
    uc.write_host(s, "C:\\NotALog\\keep.txt", b"keep")
    cases = [
        (["C:\\Nowhere\\uninstall.inf"], "The uninstall log does not exist:", "C:\\Nowhere\\uninstall.inf"),
        (["C:\\NotALog\\uninstall.inf"], "This file is not an uninstall log:", "C:\\NotALog\\uninstall.inf"),
        ([], "No uninstall log was given.", "uninstall.inf"),
    ]
    for args, says, path in cases:
        proc = s.start(program, *args)
        text = uc.message(s)
        check(text.startswith(says) and path in text, "message for %r: %r" % (args, text))
        s.click(uc.CAPTION, uc.IDOK)
        check_equal(s.exit_code(proc), 1, "exit code for %r" % args)
        # Unattended: the same exit code, and no box to wait for.
        check_equal(s.exit_code(s.start(program, "/S", *args)), 1, "exit code for /S %r" % args)
    check(ic.exists(s, "C:\\NotALog\\keep.txt") and ic.exists(s, "C:\\NotALog\\uninstall.inf"),
          "nothing removed")


def test_nested_title_and_trailing_backslash(s):
    title = "My\\App"
    setup = ic.make_setup(s, "nested", "appname=Nested\r\ntitle=" + title + "\r\nicon=readme.txt,Nested\r\n",
                          files=[("readme.txt", b"read me"), ("sub\\x.dat", b"x")],
                          uninstaller=uc.real_uninstaller(s))
    directory = "C:\\Apps\\Nested"
    ic.install(s, setup, directory + "\\")
    lines = ic.log_lines(s, directory)
    check_equal(lines[0], "file=" + directory + "\\uninstall.inf", "the folder written plain")
    check_equal(s.reg_query(ic.UNINSTALL_KEY + title, "DisplayName"), title, "nested entry")
    # As setups wrote it before they wrote folders plain: every path of the
    # typed folder with its trailing backslash, the log's path doubling it.
    typed = directory + "\\"
    old_lines = [l + "\\" if l == "dir=" + directory else l.replace(directory + "\\", typed + "\\")
                 for l in lines]
    with open(s.unix_path(directory + "\\uninstall.inf"), "wb") as f:
        f.write(("\r\n".join(old_lines) + "\r\n").encode("latin-1"))
    command = s.reg_query(ic.UNINSTALL_KEY + title, "UninstallString")
    s.run("reg", "add", ic.UNINSTALL_KEY + title, "/v", "UninstallString", "/d",
          command.replace(directory + "\\uninstall.inf", typed + "\\uninstall.inf"), "/f")
    check_equal(ic.log_lines(s, directory)[0], "file=" + directory + "\\\\uninstall.inf",
                "the log's doubled backslash")

    text, code = uc.answer_and_finish(s, uc.start_uninstall_string(s, title))
    check_equal((text, code), (title + " was removed.", 0), "final message and exit code")
    check(not ic.exists(s, directory), "install folder gone")
    check(not ic.exists(s, ic.programs_folder(s) + "\\tEvo"), "Start-menu folder gone")
    code, _ = s.run("reg", "query", ic.UNINSTALL_KEY + "My")
    check(code != 0, "the parent key the title made is gone too")
    code, _ = s.run("reg", "query", ic.UNINSTALL_KEY.rstrip("\\"))
    check_equal(code, 0, "the Uninstall key stays")


if __name__ == "__main__":
    main(test_forged_log, test_bad_logs, test_nested_title_and_trailing_backslash)
