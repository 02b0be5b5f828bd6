#!/usr/bin/env python3
"""A setup for the current user only (scope=user) under Wine: it proposes
the user's own programs folder, writes its entry under HKEY_CURRENT_USER
and its uninstaller into the user's Local AppData, leaves nothing in the
Windows directory or under HKEY_LOCAL_MACHINE, upgrades in place under /S,
and Wine's `uninstaller` removes it whole; neither the setup nor its
uninstaller asks for elevation."""

import os

from shell_common import DIRECTORY, IDC_TEXT, start_and_accept
from setup_names import SHELL_FOLDERS, UNINSTALL_KEY, UNINSTALLER_FILE, USER_UNINSTALL_KEY
from wineharness import check, check_equal, main
import install_common as ic
import manifest_check
import uninstall_common as uc

TITLE = "Per User App 1.0"
FILES = ["readme.txt", "data\\a.dat", "data\\b.dat"]


def windows_files(s):
    """Every file below the Windows directory, as host paths."""
    top = s.unix_path(ic.windows_dir(s))
    return {os.path.join(d, f) for d, _, names in os.walk(top) for f in names}


def check_no_machine_traces(s, before):
    check(s.reg_query(UNINSTALL_KEY + TITLE, "DisplayName") is None, "no HKLM entry")
    check_equal(windows_files(s) - before, set(), "nothing new in the Windows directory")


def test_install_upgrade_uninstall(s):
    local = s.reg_query(SHELL_FOLDERS, "Local AppData")
    check(local, "Local AppData is named")
    directory = local + "\\Programs\\Per User App"
    before = windows_files(s)

    proc = start_and_accept(s, "per_user")
    check_equal(s.get_text(DIRECTORY, IDC_TEXT), directory, "proposed: the user's programs folder")
    s.screenshot("directory")
    s.click(DIRECTORY, 1)
    ic.finish(s, proc)

    for name in FILES:
        check(ic.exists(s, directory + "\\" + name), "installed: " + name)
    uninstaller = local + "\\tEvo\\" + UNINSTALLER_FILE
    check(ic.exists(s, uninstaller), "the uninstaller in the user's Local AppData")
    # The user who installed must be able to uninstall without elevation.
    check_equal(manifest_check.check(s.unix_path(uninstaller), "asInvoker"), [],
                "the user's uninstaller asks for no elevation")
    check_equal(s.reg_query(USER_UNINSTALL_KEY + TITLE, "DisplayName"), TITLE, "HKCU entry")
    check_equal(s.reg_query(USER_UNINSTALL_KEY + TITLE, "UninstallString"),
                '"%s" "%s\\uninstall.inf"' % (uninstaller, directory)
                if " " in uninstaller else '%s "%s\\uninstall.inf"' % (uninstaller, directory),
                "the entry runs the user's uninstaller on the log")
    log = ic.log_lines(s, directory)
    check("userkey=Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + TITLE in log,
          "the log names the HKCU key: %r" % log)
    check(not any(line.startswith("regkey=") for line in log), "and no HKLM key")
    shortcut = ic.programs_folder(s) + "\\tEvo\\Per User Readme.lnk"
    check(ic.exists(s, shortcut), "the shortcut in the user's Start menu")
    check_no_machine_traces(s, before)

    # The same setup again, unattended, into the same folder: one entry.
    code, _ = s.run(s.bin("tests/wine/per_user.exe"), "/S", timeout=120)
    check_equal(code, 0, "/S exit code")
    check_equal(s.reg_query(USER_UNINSTALL_KEY + TITLE, "DisplayName"), TITLE, "still one entry")
    check(s.reg_query(USER_UNINSTALL_KEY + TITLE + " (2)", "DisplayName") is None,
          "no second entry for the same folder")

    # A relative folder typed in the dialog lies in the user's programs folder too.
    proc = start_and_accept(s, "per_user")
    s.set_text(DIRECTORY, IDC_TEXT, "Elsewhere")
    s.click(DIRECTORY, 1)
    ic.finish(s, proc)
    check(ic.exists(s, local + "\\Programs\\Elsewhere\\readme.txt"),
          "a relative folder below <Local AppData>\\Programs")
    check_equal(s.reg_query(USER_UNINSTALL_KEY + TITLE + " (2)", "InstallLocation"),
                local + "\\Programs\\Elsewhere", "the second folder's own entry")
    check_equal(uc.wine_remove(s, TITLE + " (2)"), TITLE + " (2) was removed.",
                "the second folder removed")

    listing = uc.wine_list(s)
    check(any(line.endswith("|||" + TITLE) for line in listing),
          "uninstaller --list lists it: %r" % listing)
    check_equal(uc.wine_remove(s, TITLE), TITLE + " was removed.", "final message")
    check(not ic.exists(s, directory), "the install folder is gone")
    check(not ic.exists(s, shortcut), "the shortcut is gone")
    check(s.reg_query(USER_UNINSTALL_KEY + TITLE, "DisplayName") is None, "the HKCU entry is gone")
    check_no_machine_traces(s, before)


if __name__ == "__main__":
    main(test_install_upgrade_uninstall)
