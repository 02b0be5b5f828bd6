#!/usr/bin/env python3
"""Runs the demo setup under Wine through every step and tells where its
results are. Called by scripts/demo.

    run_demo.py --bin BUILD_WIN64 [--interactive]

Automatic (the default): on a private Xvfb screen the lead's harness accepts
the licence, confirms the proposed directory, lets the completion dialog start
the demo application, and finally uninstalls the demo the way Windows does,
through Wine's own control-panel program (`uninstaller --remove`), and shows
that nothing of it is left; each step is photographed into
BUILD_WIN64/demo-screenshots/.

Interactive (--interactive, needs DISPLAY): the setup opens on your screen and
you click through it; each step window is photographed when it appears.

Needs WINEPREFIX (a prefix made by tests/wine/make_prefix.sh).
"""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "wine"))

from wineharness import WINE64, CheckFailed, Image, Session, check  # noqa: E402
from setup_names import (COMPLETE, DEFAULT_PROGRAMS, DIRECTORY, IDC_RUN_APP, IDC_TEXT,  # noqa: E402
                         IDOK, IDYES, LICENSE, SHELL_FOLDERS, UNINSTALLER_FILE)
from setup_names import UNINSTALL_CAPTION as UNINSTALLER  # noqa: E402
from setup_names import UNINSTALL_KEY as UNINSTALL_KEYS  # noqa: E402

APP = "tEvo Demo"
STEPS = [LICENSE, DIRECTORY, COMPLETE, APP, UNINSTALLER]
TITLE = "tEvo Demo 1.0"
UNINSTALL_KEY = UNINSTALL_KEYS + TITLE


def shot_name(number, caption):
    return "%d-%s" % (number, caption.lower().replace(" ", "-"))


def final_message(s, timeout=30):
    """The text of the uninstaller's second message box, once the question
    box has given way to it."""
    end = time.time() + timeout
    while time.time() < end:
        try:
            text = s.driver("statics", UNINSTALLER).strip(" |")
            if "components?" not in text:
                return text
        except CheckFailed:
            pass  # between the two boxes
        time.sleep(0.3)
    raise CheckFailed("no final message from the uninstaller")


def run_automatic(bin_dir, shots, screen):
    """Walks the setup with the harness; returns the install directory."""
    s = Session("demo", screen=screen)
    s.shots = shots
    try:
        setup = s.start(os.path.join(bin_dir, "demo", "setup.exe"))
        s.wait(LICENSE)
        s.screenshot(shot_name(1, LICENSE), settle=1.0)
        s.click(LICENSE, IDOK)

        s.wait(DIRECTORY)
        directory = s.get_text(DIRECTORY, IDC_TEXT)
        s.screenshot(shot_name(2, DIRECTORY))
        s.click(DIRECTORY, IDOK)

        s.wait(COMPLETE, timeout=60)
        s.driver("setcheck", COMPLETE, IDC_RUN_APP, 1)
        s.screenshot(shot_name(3, COMPLETE))
        s.click(COMPLETE, IDOK)
        check(s.exit_code(setup) == 0, "the setup ends with exit code 0")

        s.wait(APP)
        s.screenshot(shot_name(4, APP))
        s.driver("close", APP)
        s.gone(APP)

        # Before: the report of what the setup made, while it is there.
        report_installed(s, directory)

        # What "Add or remove programs" does: Wine's uninstaller lists the
        # entry by its DisplayName and runs its UninstallString.
        code, listing = s.run("uninstaller", "--list")
        print("\nwine uninstaller --list:\n  " + "\n  ".join(listing.splitlines()))
        check(TITLE in listing, "Wine's uninstaller lists the demo")
        remover = s.start("uninstaller", "--remove", TITLE)
        s.wait(UNINSTALLER)
        s.screenshot(shot_name(5, UNINSTALLER + " question"))
        s.click(UNINSTALLER, IDYES)
        said = final_message(s)
        s.screenshot(shot_name(6, UNINSTALLER + " done"))
        print("Uninstall said:   %s" % said)
        s.click(UNINSTALLER, IDOK)
        s.exit_code(remover)
        return directory, s
    except Exception:
        try:
            s.screenshot("failure", settle=0)
        finally:
            s.close()
        raise


def run_interactive(bin_dir, shots):
    """Starts the setup on the user's screen and photographs each step window
    as it appears, until the setup ends."""
    env = dict(os.environ, WINEDEBUG="-all")
    setup = subprocess.Popen([WINE64, os.path.join(bin_dir, "demo", "setup.exe")], env=env)
    driver = [WINE64, os.path.join(bin_dir, "tests", "wine", "tevo-driver.exe"), "list"]
    seen = set()
    number = 0
    # The application the completion dialog starts appears after the setup
    # has ended: keep looking a few seconds longer.
    linger_until = None
    while True:
        if setup.poll() is not None:
            if linger_until is None:
                linger_until = time.time() + 5
            elif time.time() >= linger_until:
                break
        listing = subprocess.run(driver, env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL).stdout.decode("latin-1")
        for line in listing.splitlines():
            fields = line.split(" ", 4)
            if len(fields) == 5 and fields[2] == "1" and fields[4] in STEPS and fields[4] not in seen:
                seen.add(fields[4])
                number += 1
                time.sleep(0.5)
                path = os.path.join(shots, shot_name(number, fields[4]) + ".png")
                subprocess.run(["import", "-window", "root", path], check=False)
        time.sleep(0.5)
    print("setup ended with exit code %d" % setup.returncode)


def report_screenshots(shots):
    print()
    print("Screenshots:      %s" % shots)
    for name in sorted(os.listdir(shots)):
        print("                  %s" % name)


def report_installed(s, directory):
    """Prints where the installed files, the log and the shortcuts are."""
    if not directory:
        return
    host = s.unix_path(directory)
    print()
    print("Installed files:  %s" % directory)
    print("  on this machine %s" % host)
    if os.path.isdir(host):
        for name in sorted(os.listdir(host)):
            print("                  %s" % name)
    log = os.path.join(host, "uninstall.inf")
    print("Uninstall log:    %s" % log)
    if os.path.exists(log):
        with open(log, "rb") as f:
            for line in f.read().decode("latin-1").splitlines():
                print("                  | %s" % line)
    programs = s.reg_query(SHELL_FOLDERS, "Programs")
    if programs:
        folder = s.unix_path(programs + "\\tEvo")
        print("Shortcuts:        %s" % folder)
        if os.path.isdir(folder):
            for name in sorted(os.listdir(folder)):
                print("                  %s" % name)
    print("Uninstall entry:  %s" % UNINSTALL_KEY)
    print("  UninstallString %s" % s.reg_query(UNINSTALL_KEY, "UninstallString"))


def report_removed(s, directory):
    """After the uninstall: checks and prints that nothing of the demo is left
    but the shared uninstaller. Returns the names of what is left."""
    programs = s.reg_query(SHELL_FOLDERS, "Programs") or DEFAULT_PROGRAMS
    _, windir = s.run("cmd", "/c", "echo", "%windir%")
    places = [
        ("install folder", directory, s.unix_path(directory)),
        ("Start-menu folder", programs + "\\tEvo", s.unix_path(programs + "\\tEvo")),
    ]
    left = []
    print()
    print("After the uninstall:")
    for what, windows, host in places:
        there = os.path.exists(host)
        print("  %-20s %-45s %s" % (what, windows, "LEFT" if there else "gone"))
        if there:
            left.append(windows)
    entry = s.reg_query(UNINSTALL_KEY, "DisplayName")
    print("  %-20s %-45s %s" % ("Uninstall entry", TITLE, "LEFT" if entry is not None else "gone"))
    if entry is not None:
        left.append(UNINSTALL_KEY)
    _, listing = s.run("uninstaller", "--list")
    print("  %-20s %-45s %s" % ("uninstaller --list", TITLE, "LISTED" if TITLE in listing else "not listed"))
    if TITLE in listing:
        left.append("uninstaller --list")
    shared = windir.strip() + "\\" + UNINSTALLER_FILE
    print("  %-20s %-45s %s" % ("shared uninstaller", shared,
                                "kept (every tEvo product uses it)" if os.path.exists(s.unix_path(shared)) else "missing"))
    print("Nothing of the demo is left." if not left else "LEFT BEHIND: " + ", ".join(left))
    return left


def installed_directory(s):
    """The install directory as the Uninstall entry names it (the folder of
    the quoted log path), or None when nothing was installed."""
    command = s.reg_query(UNINSTALL_KEY, "UninstallString") or ""
    log = command.partition(" ")[2].strip('"')
    return log.rpartition("\\")[0] or None


class PrefixOnly:
    """Registry and path look-ups in the prefix without a screen of our own."""

    def __init__(self):
        self.prefix = os.environ["WINEPREFIX"]
        self.env = dict(os.environ, WINEDEBUG="-all")

    unix_path = Session.unix_path
    reg_query = Session.reg_query
    run = Session.run


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="the 64-bit Windows build folder")
    parser.add_argument("--interactive", action="store_true",
                        help="run on $DISPLAY and let the user click through the steps")
    parser.add_argument("--screen", default="1024x768", help="Xvfb screen size (automatic run)")
    args = parser.parse_args()
    if "WINEPREFIX" not in os.environ:
        sys.exit("run_demo.py: WINEPREFIX is not set")
    os.environ["TEVO_WIN_BIN"] = args.bin  # where the harness finds tevo-driver.exe
    shots = os.path.join(args.bin, "demo-screenshots")
    os.makedirs(shots, exist_ok=True)
    for old in os.listdir(shots):
        os.remove(os.path.join(shots, old))

    if args.interactive:
        if not os.environ.get("DISPLAY"):
            sys.exit("run_demo.py: --interactive needs DISPLAY")
        run_interactive(args.bin, shots)
        look = PrefixOnly()
        report_screenshots(shots)
        report_installed(look, installed_directory(look))
        return
    try:
        directory, session = run_automatic(args.bin, shots, args.screen)
    except CheckFailed as error:
        sys.exit("demo run failed: %s (screenshots in %s)" % (error, shots))
    try:
        left = report_removed(session, directory)
        report_screenshots(shots)
    finally:
        session.close()
    if left:
        sys.exit("demo run failed: the uninstall left parts of the demo behind")


if __name__ == "__main__":
    main()
