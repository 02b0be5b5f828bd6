#!/usr/bin/env python3
"""Write failures: an output file that cannot be opened (a folder in its
way) and a full disk (a small tmpfs mapped as drive T:). Each shows its
message, brings back the directory dialog, and a second directory
completes; the logs of both attempts follow the retry rules."""

import os
import subprocess
import tempfile

from wineharness import check, check_equal, main
import install_common as ic

BASE = "C:\\Program Files\\tEvo\\"
KEY_PREFIX = ic.LOG_KEY_PREFIX
OPEN_FAILED = "Can't write the file %s. Please choose a different directory."
WRITE_SHORT = ("Can't write the file %s. You may be out of disk space. "
               "Please choose a different disk or free up some space.")


def fail_then_retry(s, setup, first, second, message):
    proc = ic.start_and_accept(s, setup)
    ic.confirm_directory(s, first)
    check_equal(ic.message_box(s), message, "message")
    ic.dismiss_message_box(s)
    ic.confirm_directory(s, second)  # the directory dialog is back
    ic.finish(s, proc)


def test_folder_in_the_way(s):
    title = "Failures Open"
    first, second = BASE + "Blocked", BASE + "Unblocked"
    for d in (first, second):
        ic.remove_tree(s, d)
    os.makedirs(s.unix_path(BASE) + "/Blocked/second.txt")  # a folder where a file goes
    setup = ic.make_setup(s, "blocked", "title=%s\r\ndel=x.ini\r\n" % title,
                          [("first.txt", b"1"), ("second.txt", b"2"), ("third.txt", b"3")])
    fail_then_retry(s, setup, first, second, OPEN_FAILED % (first + "\\second.txt"))

    # Each file is named before it is opened: second.txt, which never came
    # to be, too.
    check_equal(ic.log_lines(s, first), [
        "file=" + first + "\\uninstall.inf", "dir=" + first, KEY_PREFIX + title,
        "file=" + first + "\\first.txt", "file=" + first + "\\second.txt"],
        "log of the failed attempt")
    check(not ic.exists(s, first + "\\third.txt"), "the step stopped at the failure")
    check_equal(ic.log_lines(s, second), [
        "file=" + second + "\\uninstall.inf", "dir=" + second, KEY_PREFIX + title + " (2)",
        "file=" + second + "\\first.txt", "file=" + second + "\\second.txt",
        "file=" + second + "\\third.txt", "file=" + second + "\\x.ini", "dir=" + second],
        "log of the retry")
    # Each folder has an entry that runs its own log: the failed attempt's
    # files stay uninstallable.
    check_equal(s.reg_query(ic.UNINSTALL_KEY + title, "UninstallString"),
                ic.uninstall_string(s, first), "the failed attempt's entry runs its log")
    check_equal(s.reg_query(ic.UNINSTALL_KEY + title + " (2)", "UninstallString"),
                ic.uninstall_string(s, second), "the retry's entry runs its log")


class SmallDisk:
    """A 1 MB tmpfs mapped as Wine drive T:."""

    def __init__(self, s):
        self.mount = tempfile.mkdtemp(prefix="tevo-install-disk-")
        self.link = os.path.join(s.prefix, "dosdevices", "t:")
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", self.mount],
                              stderr=subprocess.PIPE)
        self.ok = done.returncode == 0
        if self.ok:
            if os.path.lexists(self.link):
                os.remove(self.link)
            os.symlink(self.mount, self.link)

    def close(self):
        if os.path.lexists(self.link):
            os.remove(self.link)
        if self.ok:
            # Lazily: the wineserver may still hold a file there.
            subprocess.run(["umount", "-l", self.mount])
        os.rmdir(self.mount)


def test_full_disk(s):
    disk = SmallDisk(s)
    if not disk.ok:
        print("SKIP test_full_disk: cannot mount a small tmpfs here")
        return
    try:
        title = "Failures Full"
        first, second = "T:\\Full", BASE + "Roomy"
        ic.remove_tree(s, second)
        big = os.urandom(2 * 1024 * 1024)
        setup = ic.make_setup(s, "full", "title=%s\r\n" % title,
                              [("small.txt", b"small"), ("big.bin", big), ("after.txt", b"after")])
        fail_then_retry(s, setup, first, second, WRITE_SHORT % (first + "\\big.bin"))

        # The partial file is named: nothing the setup left on disk is unnamed.
        check_equal(ic.log_lines(s, first), [
            "file=" + first + "\\uninstall.inf", "dir=" + first, KEY_PREFIX + title,
            "file=" + first + "\\small.txt", "file=" + first + "\\big.bin"],
            "log of the failed attempt")
        partial = os.path.getsize(os.path.join(disk.mount, "Full", "big.bin"))
        check(0 < partial < len(big), "the partial file stays (%d bytes)" % partial)
        check(not os.path.exists(os.path.join(disk.mount, "Full", "after.txt")),
              "the step stopped at the failure")
        check_equal(ic.read(s, second + "\\big.bin"), big, "the retry writes the whole file")
        check_equal(ic.log_lines(s, second), [
            "file=" + second + "\\uninstall.inf", "dir=" + second, KEY_PREFIX + title + " (2)",
            "file=" + second + "\\small.txt", "file=" + second + "\\big.bin",
            "file=" + second + "\\after.txt", "dir=" + second], "log of the retry")
    finally:
        disk.close()


if __name__ == "__main__":
    main(test_folder_in_the_way, test_full_disk)
