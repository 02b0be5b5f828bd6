#!/usr/bin/env python3
"""A setup as administrators deploy it, made by tevo-build as a user makes
it: `setup.exe /S` installs with no window into the proposed folder or the
/D= folder, exit codes say what happened (0 installed, 1 failed, also for a
damaged setup under /S without a message, 2 declined or cancelled), the Uninstall entry holds the script's version, publisher and
the rest, and the shortcuts go into the product's own Start-menu folder,
which its uninstall removes without touching another product's. A setup
made with --classic does none of this and runs as setups always did."""

import os
import shutil
import subprocess
import tempfile

from wineharness import CheckFailed, check, check_equal, main
import install_common as ic
from setup_names import DIRECTORY, IDCANCEL, IDOK, LICENSE, UNINSTALL_KEY, USAGE

BASE = "C:\\Program Files\\tEvo\\"
PROPOSED = BASE + "Dep"  # the 64-bit stub proposes Program Files\tEvo\<appname>
OTHER_PLACE = "C:\\Other Place\\Dep"
TITLE = "Dep 2.1"
SCRIPT = ("appname=Dep\r\ntitle=" + TITLE + "\r\nversion=2.1.0\r\npublisher=Acme Tools, Inc.\r\n"
          "url=https://example.com/dep\r\ngroup=Acme Dep\r\nicon=bin\\dep.exe /s,Readme\r\n")
FILES = [("bin\\dep.exe", b"x" * 3000), ("readme.txt", b"y" * 2000)]  # 5000 bytes: 5 KB


def make_setup(s, name, script=SCRIPT, files=FILES, *extra, programs=None):
    """NAME.exe from tevo-build setup with the stub and uninstaller under test
    (or the --arch, --stub and --uninstaller options PROGRAMS)."""
    work = tempfile.mkdtemp(prefix="tevo-deploy-")
    for path, data in files:
        host = os.path.join(work, "files", *path.split("\\"))
        os.makedirs(os.path.dirname(host), exist_ok=True)
        with open(host, "wb") as f:
            f.write(data)
    for name_, text in (("script.txt", script), ("licence.txt", "Deploy test licence.\r\n")):
        with open(os.path.join(work, name_), "w", newline="") as f:
            f.write(text)
    out = os.path.join(work, name + ".exe")
    programs = programs or ["--arch", "x64", "--stub", s.bin("tevo-stub.exe"), "--uninstaller",
                            s.bin("uninstall/tevo-uninstall.exe")]
    p = subprocess.run([s.tevo_build, "setup", "-q", "--script", os.path.join(work, "script.txt"),
                        "--files", os.path.join(work, "files"), "--license",
                        os.path.join(work, "licence.txt"), "-o", out] + programs + list(extra),
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(p.returncode == 0, "tevo-build setup %s: %s" % (name, p.stdout.decode()))
    return out


def run_quiet(s, setup, *args, timeout=60):
    """Runs the setup to its end with nobody at the screen: a window that
    waited for an answer would run into the timeout. Returns the exit code."""
    try:
        code, _ = s.run(setup, *args, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise CheckFailed("%s %s waited for someone: %s" % (os.path.basename(setup), args,
                                                            s.windows()))
    return code


def value(s, name, title=TITLE):
    return s.reg_query(UNINSTALL_KEY + title, name)


def group_folder(s, name="Acme Dep"):
    return ic.programs_folder(s) + "\\" + name


def test_quiet_installs_and_full_entry(s):
    setup = make_setup(s, "dep")
    check_equal(run_quiet(s, setup, "/S"), 0, "exit code of /S")
    check_equal(ic.read(s, PROPOSED + "\\bin\\dep.exe"), b"x" * 3000, "installed in the proposed folder")
    check(not ic.exists(s, "C:\\Other Place"), "nowhere else")

    expected = {
        "DisplayName": TITLE,
        "DisplayVersion": "2.1.0",
        "Publisher": "Acme Tools, Inc.",
        "URLInfoAbout": "https://example.com/dep",
        "DisplayIcon": PROPOSED + "\\bin\\dep.exe",
        "InstallLocation": PROPOSED,
        "EstimatedSize": "0x5",
        "NoModify": "0x1",
        "NoRepair": "0x1",
    }
    for name, data in expected.items():
        check_equal(value(s, name), data, name)
    command = value(s, "UninstallString")
    check_equal(value(s, "QuietUninstallString"), command.replace(" \"", " /S \"", 1),
                "QuietUninstallString is UninstallString with /S")
    code, out = s.run("reg", "query", UNINSTALL_KEY + TITLE, "/v", "EstimatedSize")
    check("REG_DWORD" in out, "EstimatedSize is a DWORD: " + out)

    # The shortcut is in the product's own folder, which the log names.
    link = group_folder(s) + "\\Readme.lnk"
    check(ic.exists(s, link), "shortcut in the group folder: " + link)
    check(not ic.exists(s, ic.programs_folder(s) + "\\tEvo\\Readme.lnk"), "not in tEvo")
    check("dir=" + group_folder(s) in ic.log_lines(s, PROPOSED), "the log names the group folder")

    # /D= takes the rest of the line, blanks and all.
    check_equal(run_quiet(s, setup, "/S", "/D=C:\\Other", "Place\\Dep"), 0, "exit code of /S /D=")
    check(ic.exists(s, OTHER_PLACE + "\\readme.txt"), "installed into " + OTHER_PLACE)
    # The first folder keeps its entry; the second install has its own.
    check_equal(value(s, "InstallLocation"), PROPOSED, "the first folder keeps its entry")
    check_equal(value(s, "InstallLocation", TITLE + " (2)"), OTHER_PLACE,
                "the entry of the /D= folder")


def test_group_folders_of_two_products(s):
    """Two products with a shortcut named Readme keep one each; uninstalling
    one through its QuietUninstallString removes its own folder only."""
    check_equal(run_quiet(s, make_setup(s, "dep"), "/S"), 0, "first product")
    other = SCRIPT.replace("appname=Dep", "appname=Oth").replace(TITLE, "Oth 1").replace(
        "group=Acme Dep", "group=Other Group")
    check_equal(run_quiet(s, make_setup(s, "oth", other), "/S"), 0, "second product")
    mine, theirs = group_folder(s) + "\\Readme.lnk", group_folder(s, "Other Group") + "\\Readme.lnk"
    check(ic.exists(s, mine) and ic.exists(s, theirs), "each product has its Readme")

    quiet = value(s, "QuietUninstallString")
    program, _, rest = quiet.partition(" ")
    flag, _, log = rest.partition(" ")
    check_equal(flag, "/S", "the quiet command runs the uninstaller with /S")
    code = run_quiet(s, program, flag, log.strip('"'))
    check_equal(code, 0, "exit code of the quiet uninstall")
    check(not ic.exists(s, group_folder(s)), "the product's group folder is gone")
    check(not ic.exists(s, PROPOSED), "the install folder is gone")
    check(value(s, "DisplayName") is None, "the entry is gone")
    check(ic.exists(s, theirs), "the other product's shortcut stays")
    check_equal(value(s, "DisplayName", "Oth 1"), "Oth 1", "the other product's entry stays")


def damaged_setup(s):
    """A setup whose checksum does not match: packed, one bit of the checksum
    flipped (as shell_flip_package.py does), embedded unchecked."""
    work = tempfile.mkdtemp(prefix="tevo-damaged-")
    os.makedirs(os.path.join(work, "files"))
    with open(os.path.join(work, "files", "a.txt"), "wb") as f:
        f.write(b"a")
    with open(os.path.join(work, "script.txt"), "w") as f:
        f.write("appname=Damaged\n")
    package, out = os.path.join(work, "p.pkg"), os.path.join(work, "damaged.exe")
    subprocess.run([s.tevo_build, "pack", "-q", "--no-license", "--no-uninstaller", "--script",
                    os.path.join(work, "script.txt"), "--files", os.path.join(work, "files"),
                    "-o", package], check=True)
    with open(package, "r+b") as f:
        f.seek(8 + 20 + 16 + 4)  # header, root, checksum node head, algorithm word
        byte = f.read(1)[0]
        f.seek(-1, 1)
        f.write(bytes([byte ^ 1]))
    subprocess.run([s.tevo_build, "embed", "--unchecked", "--stub", s.bin("tevo-stub.exe"),
                    package, "-o", out], check=True, stdout=subprocess.DEVNULL)
    return out


def run_by_hand(s, setup, *steps):
    """Starts the setup without arguments and walks it: each step a
    (caption, button) pair; returns the exit code."""
    proc = s.start(setup)
    for caption, button in steps:
        s.wait(caption)
        s.click(caption, button)
    return s.exit_code(proc)


def test_exit_codes(s):
    setup = make_setup(s, "dep")
    check_equal(run_by_hand(s, setup, (LICENSE, IDCANCEL)), 2, "declining the licence")
    check_equal(run_by_hand(s, setup, (LICENSE, IDOK), (DIRECTORY, IDCANCEL)), 2,
                "cancelling the directory dialog")

    # A folder that cannot be made (a file stands where a folder goes), under /S: nothing shown.
    with open(s.unix_path("C:\\") + "/blocker", "wb") as f:
        f.write(b"a file")
    check_equal(run_quiet(s, setup, "/S", "/D=C:\\blocker\\Dep"), 1, "a folder that cannot be made")
    check(value(s, "DisplayName") is None, "nothing registered")

    # A write failure the user gives up on: a folder where a file goes, then Cancel.
    os.makedirs(s.unix_path(BASE) + "/Blocked/readme.txt")
    proc = ic.start_and_accept(s, setup)
    ic.confirm_directory(s, BASE + "Blocked")
    check("readme.txt" in ic.message_box(s), "the write failure is shown")
    ic.dismiss_message_box(s)
    s.wait(DIRECTORY)
    s.click(DIRECTORY, IDCANCEL)
    check_equal(s.exit_code(proc), 1, "a write failure the user gave up on")

    # The same under /S: no message, exit 1. Tools that quote an argument with
    # blanks quote "/D=..." as a whole; the quotes are taken off.
    check_equal(run_quiet(s, setup, "/S", "/D=" + BASE + "Blocked"), 1, "a write failure under /S")
    check(not ic.exists(s, PROPOSED), "the quoted /D= folder was used, not the proposed one")

    # A whole run by hand ends with 0.
    proc = ic.start_and_accept(s, setup)
    ic.confirm_directory(s, BASE + "ByHand")
    ic.finish(s, proc)  # checks exit code 0

    # A damaged setup under /S: no message box, exit 1.
    check_equal(run_quiet(s, damaged_setup(s), "/S"), 1, "a damaged setup under /S")

    # /? shows the usage and installs nothing.
    proc = s.start(setup, "/?")
    s.wait(USAGE)
    check("/D=" in s.driver("statics", USAGE), "the usage names /D=")
    s.click(USAGE, IDOK)
    check_equal(s.exit_code(proc), 3, "exit code after /?: nothing installed")


def test_classic_package_runs_as_before(s):
    # A product of its own, so nothing the other tests left counts here.
    script = SCRIPT.replace("appname=Dep", "appname=Cls").replace(TITLE, "Cls 1").replace(
        "group=Acme Dep", "group=Classic Group")
    proposed, title = BASE + "Cls", "Cls 1"
    setup = make_setup(s, "classic", script, FILES, "--classic")
    listed = subprocess.run([s.tevo_build, "list", setup], stdout=subprocess.PIPE).stdout.decode()
    check("NODE_FEATURES" not in listed, "no feature node: " + listed)

    # /S is not read: the licence comes up all the same; declining exits with 0.
    proc = s.start(setup, "/S")
    s.wait(LICENSE)
    s.click(LICENSE, IDCANCEL)
    check_equal(s.exit_code(proc), 0, "exit code after declining")
    check(not ic.exists(s, proposed), "nothing installed")

    proc = s.start(setup, "/S", "/D=C:\\Classic", "Place")
    s.wait(LICENSE)
    s.click(LICENSE, IDOK)
    s.wait(DIRECTORY)
    check_equal(s.get_text(DIRECTORY, ic.IDC_TEXT), proposed, "/D= is not read either")
    s.click(DIRECTORY, IDOK)
    ic.finish(s, proc)  # exit code 0
    check_equal(value(s, "DisplayName", title), title, "DisplayName")
    check(value(s, "UninstallString", title) is not None, "UninstallString")
    for name in ("QuietUninstallString", "DisplayVersion", "Publisher", "URLInfoAbout",
                 "DisplayIcon", "InstallLocation", "EstimatedSize", "NoModify", "NoRepair"):
        check(value(s, name, title) is None, "no %s in a classic entry" % name)
    check(ic.exists(s, ic.programs_folder(s) + "\\tEvo\\Readme.lnk"), "the shortcut is in tEvo")
    check(not ic.exists(s, group_folder(s, "Classic Group")), "group= is not read")


if __name__ == "__main__":
    main(test_quiet_installs_and_full_entry, test_group_folders_of_two_products, test_exit_codes,
         test_classic_package_runs_as_before)
