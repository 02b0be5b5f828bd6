#!/usr/bin/env python3
"""What a deployment engineer meets beyond the happy path, each ending in a
product that uninstalls completely or in nothing written: a folder where the
log cannot be made, an upgrade that fails on a file in use, /S with an
argument it does not understand, a drive root or the Windows directory as
the folder, paths typed with "..", '/' and blanks, and a setup killed while
it writes its files."""

import os
import subprocess
import time

from wineharness import check, check_equal, main
import install_common as ic
from setup_deploy import make_setup, run_quiet
from setup_names import CREATE, DIRECTORY, IDCANCEL, UNINSTALL_KEY

BASE = "C:\\Program Files\\tEvo\\"


def script(appname, title, version="1.0", extra=""):
    return ("appname=%s\r\ntitle=%s\r\nversion=%s\r\npublisher=Acme\r\n%s" %
            (appname, title, version, extra))


def entry(s, title, value="DisplayName"):
    return s.reg_query(UNINSTALL_KEY + title, value)


def entries_named(s, name):
    """The Uninstall keys whose name starts with NAME."""
    code, out = s.run("reg", "query", UNINSTALL_KEY[:-1])
    return sorted(line.rsplit("\\", 1)[1] for line in out.splitlines()
                  if "\\Uninstall\\" in line and line.rsplit("\\", 1)[1].startswith(name))


def files_below(s, folder):
    """Every file below FOLDER, as Windows paths."""
    root = s.unix_path(folder)
    found = []
    for top, _, names in os.walk(root):
        for name in names:
            found.append(folder + os.path.join(top, name)[len(root):].replace("/", "\\"))
    return found


def unnamed_files(s, folder):
    """The files below FOLDER that its log does not name."""
    named = {line[len("file="):].lower() for line in ic.log_lines(s, folder)
             if line.startswith("file=")}
    return [path for path in files_below(s, folder) if path.lower() not in named]


def quiet_uninstall(s, title, timeout=60):
    """Runs the entry's QuietUninstallString; returns the exit code."""
    quiet = entry(s, title, "QuietUninstallString")
    check(quiet is not None, "%s has a QuietUninstallString" % title)
    program, _, rest = quiet.partition(" /S ")
    return run_quiet(s, program.strip('"'), "/S", rest.strip('"'), timeout=timeout)


def test_a_folder_without_a_log_gets_nothing(s):
    setup = make_setup(s, "dep", script("Dep", "Dep 1.0"))
    # The log's place is taken by a folder: the log cannot be made there.
    os.makedirs(s.unix_path("C:\\") + "/RO/uninstall.inf")
    check_equal(run_quiet(s, setup, "/S", "/D=C:\\RO"), 1, "exit code into a folder without a log")
    check_equal(entries_named(s, "Dep"), [], "no entry registered")
    check_equal(files_below(s, "C:\\RO"), [], "no file written")

    # By hand: the write message names the log, and the dialog comes back.
    proc = ic.start_and_accept(s, setup)
    ic.confirm_directory(s, "C:\\RO")
    check("uninstall.inf" in ic.message_box(s), "the message names the log")
    ic.dismiss_message_box(s)
    s.wait(DIRECTORY)
    s.click(DIRECTORY, IDCANCEL)
    check_equal(s.exit_code(proc), 1, "exit code after giving up")
    check_equal(entries_named(s, "Dep"), [], "still no entry")

    # Blanks inside the quotes of "/D=..." go as blanks outside them do.
    check_equal(run_quiet(s, setup, "/S", "/D=C:\\Dep Quoted "), 0, "quoted /D= with a blank")
    check_equal(entry(s, "Dep 1.0", "InstallLocation"), "C:\\Dep Quoted", "InstallLocation")
    check_equal(entries_named(s, "Dep"), ["Dep 1.0"], "one entry, not numbered")


def test_a_failed_upgrade_keeps_the_installed_version(s):
    files_v1 = [("a.txt", b"version 1 a"), ("b.txt", b"version 1 b")]
    files_v2 = [("a.txt", b"version 2 a"), ("b.txt", b"version 2 b"), ("c.txt", b"new in 2")]
    v1 = make_setup(s, "sleepy1", script("Sleepy", "Sleepy 1.0"), files_v1)
    v2 = make_setup(s, "sleepy2", script("Sleepy", "Sleepy 2.0", "2.0"), files_v2)
    folder = BASE + "Sleepy"
    check_equal(run_quiet(s, v1, "/S"), 0, "version 1 installs")

    s.driver("hold", folder + "\\b.txt")  # the running version 1 holds one of its files
    check_equal(run_quiet(s, v2, "/S"), 1, "version 2 fails on the file in use")
    check_equal(ic.read(s, folder + "\\a.txt"), b"version 2 a", "the first file was written")
    check_equal(entry(s, "Sleepy 1.0"), "Sleepy 1.0", "version 1 is still listed")
    check_equal(entry(s, "Sleepy 1.0", "DisplayVersion"), "1.0", "as version 1.0")
    check_equal(entries_named(s, "Sleepy"), ["Sleepy 1.0"], "and no version 2 entry")
    check_equal(unnamed_files(s, folder), [], "the log names every file on disk")

    # Its uninstall, once the file is free, removes old and new files alike.
    s.driver("release")
    check_equal(quiet_uninstall(s, "Sleepy 1.0"), 0, "the uninstall of the failed upgrade")
    check(not ic.exists(s, folder), "the folder is gone")
    check(not ic.exists(s, BASE[:-1]), "and the publisher folder")
    check_equal(entries_named(s, "Sleepy"), [], "no entry is left")

    # Run again with the file free, the upgrade completes and takes over.
    check_equal(run_quiet(s, v1, "/S"), 0, "version 1 again")
    check_equal(run_quiet(s, v2, "/S"), 0, "version 2 over it")
    check_equal(entries_named(s, "Sleepy"), ["Sleepy 2.0"], "version 2 replaced the entry")
    check_equal(entry(s, "Sleepy 2.0", "DisplayVersion"), "2.0", "DisplayVersion")


def test_silent_runs_never_wait(s):
    setup = make_setup(s, "silent", script("Silent", "Silent 1.0"))
    for args in (["/S", "/?"], ["/?", "/S"], ["/S", "/Q"], ["/S", "--help"]):
        check_equal(run_quiet(s, setup, *args, timeout=30), 3, "exit code of %s" % " ".join(args))
    check_equal(entries_named(s, "Silent"), [], "nothing installed")


def test_a_root_or_the_windows_directory_is_refused(s):
    setup = make_setup(s, "root", script("Root", "Root 1.0"))
    for folder in ("C:\\", "C:\\Program Files\\..", "C:\\windows\\", "C:/"):
        check_equal(run_quiet(s, setup, "/S", "/D=" + folder), 1, "exit code for " + folder)
    check(not ic.exists(s, "C:\\uninstall.inf"), "no log in the drive's root")
    check(not ic.exists(s, ic.windows_dir(s) + "\\uninstall.inf"), "none in the Windows directory")
    check_equal(entries_named(s, "Root"), [], "nothing registered")

    proc = ic.start_and_accept(s, setup)
    ic.confirm_directory(s, "C:\\")
    s.wait(CREATE)
    check("holds more than this product" in s.driver("statics", CREATE), "the message says why")
    s.click(CREATE, 1)
    s.wait(DIRECTORY)
    s.click(DIRECTORY, IDCANCEL)
    check_equal(s.exit_code(proc), 1, "exit code after giving up")


def test_paths_are_written_plain(s):
    extra = "icon=bin/tool.exe /x,Tool\r\n"
    setup = make_setup(s, "plain", script("Plain", "Plain 1.0", extra=extra),
                       [("bin\\tool.exe", b"tool"), ("readme.txt", b"readme")])
    check_equal(run_quiet(s, setup, "/S", "/D=..\\..\\Elsewhere//.\\"), 0, "installs")
    folder = "C:\\Elsewhere"
    check_equal(ic.read(s, folder + "\\bin\\tool.exe"), b"tool", "installed there")
    check_equal(entry(s, "Plain 1.0", "InstallLocation"), folder, "InstallLocation")
    check_equal(entry(s, "Plain 1.0", "UninstallString"), ic.uninstall_string(s, folder),
                "UninstallString")
    check_equal(entry(s, "Plain 1.0", "DisplayIcon"), folder + "\\bin\\tool.exe", "DisplayIcon")
    lines = ic.log_lines(s, folder)
    check_equal(lines[:2], ["file=" + folder + "\\uninstall.inf", "dir=" + folder], "the log")
    check(not any(".." in l or "/" in l or "\\\\" in l for l in lines), "no line unplain: %s" % lines)
    link = ic.link(s, ic.programs_folder(s) + "\\tEvo\\Tool.lnk")
    check_equal(link[:3], (folder + "\\bin\\tool.exe", "/x", folder), "the shortcut")


def kill_while_writing_and_uninstall(s, name, *options):
    """Starts a setup of 240 files with /S, kills it once 20 are written,
    and checks that the log names every file on disk and that the product's
    uninstall removes it all."""
    # Enough files for the kill to land while they are written.
    pattern = bytes(range(251)) * 1100
    files = [("data\\part%03d.bin" % n, pattern[n:n + (1 << 18)]) for n in range(240)]
    title = name + " 1.0"
    setup = make_setup(s, name.lower(), script(name, title), files, "--level", "fast", *options)
    folder = BASE + name
    proc = s.start(setup, "/S")
    data = s.unix_path(folder) + "/data"
    deadline = time.time() + 120
    while time.time() < deadline and not (os.path.isdir(data) and len(os.listdir(data)) >= 20):
        time.sleep(0.005)
    proc.kill()
    proc.wait()
    written = files_below(s, folder)
    check(20 <= len(written) < len(files), "killed during the install: %d files" % len(written))
    check_equal(unnamed_files(s, folder), [], "the log names every file on disk")
    check_equal(entries_named(s, name), [title], "the product is listed")
    check_equal(quiet_uninstall(s, title), 0, "its uninstall")
    check(not ic.exists(s, folder), "nothing of it is left")
    check_equal(entries_named(s, name), [], "nor its entry")


def test_a_killed_install_is_uninstalled_completely(s):
    kill_while_writing_and_uninstall(s, "Big")


if __name__ == "__main__":
    main(test_a_folder_without_a_log_gets_nothing, test_a_failed_upgrade_keeps_the_installed_version,
         test_silent_runs_never_wait, test_a_root_or_the_windows_directory_is_refused,
         test_paths_are_written_plain, test_a_killed_install_is_uninstalled_completely)
