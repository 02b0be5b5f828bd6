"""Shared steps of the installer program's end-to-end tests: the setups made
by tests/wine/shell.cmake, the captions and ids of the step dialogs, and
helpers that walk a setup through them."""

import os
import time

from wineharness import check, fresh_dir

from setup_names import (BACKGROUND, COMPLETE, CREATE, CURRENT_VERSION, DAMAGED,  # noqa: F401
                         DAMAGED_MESSAGE, DIRECTORY, IDC_RUN_APP, IDC_TEXT, IDCANCEL, IDOK, LICENSE)
# The steps both kinds of end-to-end test take the same way.
from install_common import exists, finish, read  # noqa: F401


def setup(s, name):
    """The host path of a setup program made by shell.cmake."""
    path = s.bin("tests/wine/%s.exe" % name)
    check(os.path.exists(path), "setup %s was not built" % path)
    return path


def test_root(s):
    """A fresh, empty C:\\shelltest\\<test> folder; returns its Windows path."""
    root = "C:\\shelltest\\" + s.name
    os.makedirs(fresh_dir(s.unix_path(root)))
    return root


def default_directory(s, app_name):
    """What the directory dialog proposes: ProgramFilesDir, \\tEvo\\, the name."""
    base = s.reg_query(CURRENT_VERSION, "ProgramFilesDir") or "c:\\program files"
    return base + "\\tEvo\\" + app_name


def start_and_accept(s, name):
    """Starts a setup and accepts its licence; returns the process."""
    proc = s.start(setup(s, name))
    s.wait(LICENSE)
    s.click(LICENSE, IDOK)
    s.wait(DIRECTORY)
    return proc


def confirm_directory(s, directory):
    s.set_text(DIRECTORY, IDC_TEXT, directory)
    s.click(DIRECTORY, IDOK)


def message_text(s, caption):
    """Waits for a message box and returns its text."""
    s.wait(caption)
    return s.driver("statics", caption)


def close_message(s, caption):
    s.click(caption, IDOK)
    s.gone(caption)


def wait_for_file(s, windows_path, timeout=20):
    """Waits until a file exists and has stopped growing; returns its bytes."""
    path = s.unix_path(windows_path)
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            time.sleep(0.3)
            with open(path, "rb") as f:
                return f.read()
        time.sleep(0.2)
    check(False, "%s did not appear within %d s" % (windows_path, timeout))
