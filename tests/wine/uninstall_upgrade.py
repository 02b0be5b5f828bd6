#!/usr/bin/env python3
"""A product's second day, as a user meets it under Wine: version 2 over
version 1 in the proposed folder, an upgrade that fails while version 1's
program runs and is then cancelled or put into another folder, the same
setup twice, a path longer than MAX_PATH, and a folder typed as a relative
name or with '/'. Each ends with the uninstall
a user would run, through Wine's control-panel program `uninstaller`, and
checks that nothing of any version and no entry is left."""

from wineharness import check, check_equal, main
import install_common as ic
import uninstall_common as uc
from setup_names import DIRECTORY, IDC_TEXT, IDCANCEL, IDOK, LOG_KEY_PREFIX, UNINSTALL_KEY

PUBLISHER = "C:\\Program Files\\tEvo"
FOLDER = PUBLISHER + "\\Upg"  # the proposed folder for appname=Upg
OTHER = PUBLISHER + "\\Upg Other"
APP = "tEvo Demo"             # the window of the demo program, used as a.exe


def version(s, name, title, files, icon="a.exe,Upg"):
    # The demo program, which stands in for a.exe, keeps its settings in demo.ini.
    script = "appname=Upg\r\ntitle=%s\r\nicon=%s\r\ndel=demo.ini\r\n" % (title, icon)
    return ic.make_setup(s, name, script, files, uninstaller=uc.real_uninstaller(s))


def v1(s, program=b"version 1 program"):
    return version(s, "upg1", "Upg 1.0", [("a.exe", program), ("b.txt", b"1b"), ("c.txt", b"1c")])


def v2(s):
    return version(s, "upg2", "Upg 2.0",
                   [("a.exe", b"version 2 program"), ("b.txt", b"2b"), ("d.txt", b"2d")])


def install_proposed(s, setup):
    """A whole run that keeps the folder the dialog proposes."""
    proc = ic.start_and_accept(s, setup)
    s.wait(DIRECTORY)
    check_equal(s.get_text(DIRECTORY, IDC_TEXT), FOLDER, "the proposed folder")
    s.click(DIRECTORY, IDOK)
    ic.finish(s, proc)


def entries(s):
    """Titles that `uninstaller --list` shows for this product."""
    return sorted(line.split("|||")[1] for line in uc.wine_list(s) if "|||Upg" in line)


def check_nothing_left(s, titles):
    for title in titles:
        uc.check_removed(s, FOLDER, title)
    check(not ic.exists(s, PUBLISHER), "the empty publisher folder %s is gone" % PUBLISHER)
    check_equal(entries(s), [], "no entry is left")


def check_log_names(s, names):
    lines = ic.log_lines(s, FOLDER)
    for name in names:
        check("file=" + FOLDER + "\\" + name in lines, "the log names %s: %r" % (name, lines))


def test_upgrade_then_one_uninstall(s):
    install_proposed(s, v1(s))
    install_proposed(s, v2(s))
    check_equal(entries(s), ["Upg 2.0"], "one entry after the upgrade: version 2's")
    check_equal(ic.read(s, FOLDER + "\\a.exe"), b"version 2 program", "version 2 wrote a.exe")
    check_log_names(s, ["a.exe", "b.txt", "c.txt", "d.txt", "demo.ini"])
    lines = ic.log_lines(s, FOLDER)
    check_equal(len(lines), len(set(lines)) + 1, "no record twice but the install folder's")

    check_equal(uc.wine_remove(s, "Upg 2.0"), "Upg 2.0 was removed.", "final message")
    check_nothing_left(s, ["Upg 1.0", "Upg 2.0"])


def fail_upgrade_with_program_in_use(s):
    """Version 1 in the proposed folder with its a.exe running; version 2
    into that folder fails on a.exe. Returns (a.exe's process, the setup's
    process), the setup back at its folder dialog."""
    with open(s.bin("demo/tevo-demo.exe"), "rb") as f:
        program = f.read()
    install_proposed(s, v1(s, program))
    app = s.start(s.unix_path(FOLDER + "\\a.exe"))
    s.wait(APP)

    proc = ic.start_and_accept(s, v2(s))
    ic.confirm_directory(s, FOLDER)
    check_equal(ic.message_box(s).strip(" |"),
                "Can't write the file %s\\a.exe. Please choose a different directory." % FOLDER,
                "the write failure")
    ic.dismiss_message_box(s)
    s.wait(DIRECTORY)
    return app, proc


def close_app(s, app):
    s.driver("close", APP)
    s.gone(APP)
    s.exit_code(app)


def test_cancelled_upgrade_with_program_in_use(s):
    app, proc = fail_upgrade_with_program_in_use(s)
    s.click(DIRECTORY, IDCANCEL)  # the user gives up
    check_equal(s.exit_code(proc), 0, "setup exit code")

    # Version 1 is still installed and listed as it was, named by the log
    # its entry runs: the upgrade changes the entry only once it is done.
    for name in ("a.exe", "b.txt", "c.txt"):
        check(ic.exists(s, FOLDER + "\\" + name), "%s of version 1 stays" % name)
    check_log_names(s, ["a.exe", "b.txt", "c.txt"])
    check_equal(entries(s), ["Upg 1.0"], "the entry left")

    close_app(s, app)
    check_equal(uc.wine_remove(s, "Upg 1.0"), "Upg 1.0 was removed.", "final message")
    check(not ic.exists(s, ic.programs_folder(s) + "\\tEvo\\Upg.lnk"), "version 1's shortcut is gone")
    check_nothing_left(s, ["Upg 1.0", "Upg 2.0"])


def test_upgrade_into_another_folder_after_write_failure(s):
    app, proc = fail_upgrade_with_program_in_use(s)
    ic.confirm_directory(s, OTHER)  # the user chooses another folder
    ic.finish(s, proc)

    # Each folder has an entry that runs its own log: the first keeps
    # version 1's, the other has version 2's.
    keys = sorted(line.split("|||")[0] for line in uc.wine_list(s) if "|||Upg" in line)
    check_equal(keys, ["Upg 1.0", "Upg 2.0"], "an entry for each folder")
    for key, folder in (("Upg 1.0", FOLDER), ("Upg 2.0", OTHER)):
        check_equal(s.reg_query(UNINSTALL_KEY + key, "UninstallString"),
                    ic.uninstall_string(s, folder), "the UninstallString of %s" % key)
        check_equal(s.reg_query(UNINSTALL_KEY + key, "DisplayName"), key,
                    "the DisplayName of %s" % key)
    check(LOG_KEY_PREFIX + "Upg 2.0" in ic.log_lines(s, OTHER),
          "the other folder's log names its own key")
    check_equal(ic.read(s, OTHER + "\\a.exe"), b"version 2 program", "version 2 in the other folder")
    check_log_names(s, ["a.exe", "b.txt", "c.txt"])

    close_app(s, app)
    check_equal(uc.wine_remove(s, "Upg 2.0"), "Upg 2.0 was removed.", "final message")
    check(not ic.exists(s, OTHER), "the other folder is gone")
    check_equal(s.reg_query(UNINSTALL_KEY + "Upg 1.0", "UninstallString"),
                ic.uninstall_string(s, FOLDER), "the first folder's entry stays")
    check_equal(uc.wine_remove(s, "Upg 1.0"), "Upg 1.0 was removed.", "final message")
    check_nothing_left(s, ["Upg 1.0", "Upg 2.0"])


def test_same_setup_twice(s):
    setup = v1(s)
    install_proposed(s, setup)
    first = ic.log_lines(s, FOLDER)
    install_proposed(s, setup)
    check_equal(ic.log_lines(s, FOLDER), first, "the second run writes the same log")
    check_equal(entries(s), ["Upg 1.0"], "one entry")
    check_equal(uc.wine_remove(s, "Upg 1.0"), "Upg 1.0 was removed.", "final message")
    check_nothing_left(s, ["Upg 1.0"])


def test_path_longer_than_max_path(s):
    deep = "d" * 200 + "\\" + "e" * 60 + ".txt"
    setup = version(s, "upglong", "Upg Long", [("a.exe", b"a"), (deep, b"deep")], icon="a.exe,Upg")
    install_proposed(s, setup)
    check(len(FOLDER + "\\" + deep) > 259, "the installed path is longer than MAX_PATH")
    check_equal(ic.read(s, FOLDER + "\\" + deep), b"deep", "the long path was installed")
    check_equal(uc.wine_remove(s, "Upg Long"), "Upg Long was removed.", "final message")
    check_nothing_left(s, ["Upg Long"])


def test_relative_and_slashed_folders(s):
    # (typed, where it goes): a relative name goes below the proposed
    # parent folder, never into the setup's current folder; '/' separates.
    for typed, folder in (("Upg", FOLDER), ("C:/Program Files/tEvo/Upg", FOLDER)):
        proc = ic.start_and_accept(s, v1(s))
        ic.confirm_directory(s, typed)
        ic.finish(s, proc)
        check_equal(s.reg_query(UNINSTALL_KEY + "Upg 1.0", "UninstallString"),
                    ic.uninstall_string(s, folder),
                    "UninstallString names the full log path for %r" % typed)
        check_log_names(s, ["a.exe", "b.txt", "c.txt"])
        check_equal(uc.wine_remove(s, "Upg 1.0"), "Upg 1.0 was removed.", "final message")
        check_nothing_left(s, ["Upg 1.0"])


if __name__ == "__main__":
    main(test_upgrade_then_one_uninstall, test_cancelled_upgrade_with_program_in_use,
         test_upgrade_into_another_folder_after_write_failure,
         test_same_setup_twice, test_path_longer_than_max_path, test_relative_and_slashed_folders)
