"""Shared steps of the uninstaller's end-to-end tests: removing a product
through Wine's `uninstaller` or its UninstallString, answering the
uninstaller's message boxes, and checking what is left."""

import os
import time

from wineharness import CheckFailed, check, check_equal
import install_common as ic

from setup_names import IDNO, IDOK, IDYES  # noqa: F401
from setup_names import UNINSTALL_CAPTION as CAPTION
QUESTION_END = "and all of its components?"


def message(s, timeout=30):
    """Waits for an uninstaller message box and returns its text."""
    s.wait(CAPTION, timeout)
    return s.driver("statics", CAPTION).strip(" |")


def final_message(s, timeout=30):
    """The text of the box that follows the question, once it is up."""
    end = time.time() + timeout
    while time.time() < end:
        try:
            text = s.driver("statics", CAPTION).strip(" |")
            # An empty text is the question's box on its way out: its
            # static control is gone before the box is.
            if text and QUESTION_END not in text:
                return text
        except CheckFailed:
            pass  # between the two boxes
        time.sleep(0.3)
    raise CheckFailed("no final message from the uninstaller")


def answer_and_finish(s, proc, answer=IDYES):
    """Answers the question; after Yes also closes the final message.
    Returns (its text or None after No, the exit code)."""
    question = message(s)
    check(question.endswith(QUESTION_END), "the question: %r" % question)
    s.click(CAPTION, answer)
    text = None
    if answer == IDYES:
        text = final_message(s)
        s.click(CAPTION, IDOK)
    return text, s.exit_code(proc, timeout=60)


def wine_list(s):
    """Lines of `uninstaller --list`: key|||DisplayName."""
    # Wine's own tool has failed to start now and then on a loaded machine
    # (exit 1, nothing printed); a second try tells that from a real fault.
    for attempt in range(3):
        code, out = s.run("uninstaller", "--list")
        if code == 0:
            break
        time.sleep(2)
    check_equal(code, 0, "uninstaller --list exit code (stderr: %r)" % s.last_errors[-500:])
    return [line for line in out.splitlines() if line]


def wine_remove(s, key, answer=IDYES):
    """Removes through Wine's uninstaller, which runs the entry's
    UninstallString; returns the final message (None after No)."""
    return answer_and_finish(s, s.start("uninstaller", "--remove", key), answer)[0]


def start_uninstall_string(s, title, *before_log):
    """Starts the entry's UninstallString as Windows does, with extra
    arguments (such as /S) before the log path; returns the process."""
    command = s.reg_query(ic.UNINSTALL_KEY + title, "UninstallString")
    check(command is not None, "the Uninstall entry of %s exists" % title)
    program, _, log = command.partition(" ")
    return s.start(program, *(list(before_log) + [log.strip('"')]))


def real_uninstaller(s):
    with open(s.bin("uninstall/tevo-uninstall.exe"), "rb") as f:
        return f.read()


def check_removed(s, directory, title, shortcut_folder=True):
    """Nothing the setup made is left; the shared uninstaller stays."""
    check(not ic.exists(s, directory), "install folder %s is gone" % directory)
    if shortcut_folder:
        folder = ic.programs_folder(s) + "\\tEvo"
        check(not ic.exists(s, folder), "Start-menu folder %s is gone" % folder)
    check(s.reg_query(ic.UNINSTALL_KEY + title, "DisplayName") is None, "Uninstall key of %s is gone" % title)
    check(not any(line.endswith("|||" + title) for line in wine_list(s)),
          "uninstaller --list no longer lists %s" % title)
    check(ic.exists(s, ic.windows_dir(s) + "\\" + ic.UNINSTALLER_FILE), "tEvoUninstall.exe stays")


def write_host(s, windows_path, data):
    path = s.unix_path(windows_path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
