#!/usr/bin/env python3
"""The install directory dialog under Wine: the folder chain, the first
records of the uninstall log, the creation message and the length limit."""

from install_common import UTF8_MARK
from shell_common import (CREATE, DIRECTORY, IDC_TEXT, close_message, confirm_directory,
                          exists, finish, message_text, read,
                          start_and_accept, test_root)
from wineharness import check, check_equal, main


def first_records(directory):
    """How a Unicode setup's log begins: its mark, then its own two records."""
    return UTF8_MARK + ("file=%s\\uninstall.inf\r\ndir=%s\r\n" % (directory, directory)).encode()


def test_nested_directory(s):
    root = test_root(s)
    target = root + "\\New Folder\\tEvo\\Shell App"
    proc = start_and_accept(s, "shell_app")
    confirm_directory(s, target)
    finish(s, proc)
    for folder in (root + "\\New Folder", root + "\\New Folder\\tEvo", target):
        check(exists(s, folder), "%s was not created" % folder)
    log = read(s, target + "\\uninstall.inf")
    check(log.startswith(first_records(target)), "log starts with its two records: %r" % log[:200])
    check(not exists(s, target + "\\bin\\recorder.txt"), "a cleared check box started nothing")


def test_create_failure_then_good(s):
    root = test_root(s)
    # A file where a folder should be: the folder below it cannot be created.
    with open(s.unix_path(root) + "/blocker", "wb"):
        pass
    blocked = root + "\\blocker\\App"
    # (typed text, folder the message names): the message names the folder
    # whose creation failed, and the dialog stays open with the typed text.
    cases = [
        (blocked, blocked),
        ("", ""),                                        # nothing to create
        # Relative to a current folder the user never sees: refused as typed.
        # (A plain relative name goes below the proposed parent folder.)
        ("C:shell-no-such-folder\\X", "C:shell-no-such-folder\\X"),
        ("\\shell-no-such-folder\\X", "\\shell-no-such-folder\\X"),
    ]
    proc = start_and_accept(s, "shell_plain")
    for typed, named in cases:
        confirm_directory(s, typed)
        check_equal(message_text(s, CREATE), "Unable to create the directory, %s." % named,
                    "creation message for %r" % typed)
        if typed == blocked:
            s.screenshot("create-message")
        close_message(s, CREATE)
        check_equal(s.get_text(DIRECTORY, IDC_TEXT), typed, "dialog keeps the typed text")
    # A trailing backslash is accepted; the folder is written without it.
    good = root + "\\App"
    confirm_directory(s, good + "\\")
    finish(s, proc)
    check(read(s, good + "\\uninstall.inf").startswith(first_records(good)),
          "log in the good directory")


def test_too_long_refused(s):
    root = test_root(s)
    # 242 characters: one more than a log path field allows.
    too_long = root + "\\" + "x" * (242 - len(root) - 1)
    check_equal(len(too_long), 242, "test text length")
    proc = start_and_accept(s, "shell_plain")
    confirm_directory(s, too_long)
    text = message_text(s, CREATE)
    check("too long" in text and "241" in text, "refusal names the limit: %r" % text)
    s.screenshot("too-long")
    close_message(s, CREATE)
    check(not exists(s, root + "\\" + "x" * 10) and not exists(s, too_long[:200]),
          "nothing created for a refused directory")
    check(s.get_text(DIRECTORY, IDC_TEXT) == too_long, "dialog stays open with the text")
    # One character less fits: its log path is exactly 255 characters.
    longest = too_long[:241]
    confirm_directory(s, longest)
    finish(s, proc)
    check(read(s, longest + "\\uninstall.inf").startswith(first_records(longest)),
          "log of the longest directory")


if __name__ == "__main__":
    main(test_nested_directory, test_create_failure_then_good, test_too_long_refused)
