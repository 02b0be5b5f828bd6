#!/usr/bin/env python3
"""32- and 64-bit products on one machine, installed and uninstalled in
either order: each keeps the uninstaller of its own architecture and its
entry in its own registry view, and each uninstall removes its entry, its
folders and the publisher folder, and says so truthfully. An entry that an
older setup pointed at the other architecture's uninstaller is removed too.

The 32-bit setup runs through qemu-i386 (slow: a few runs only), and the
test is skipped where that cannot run (win32_under_qemu.py).

Usage: mixed_bitness.py [WIN32_BUILD_DIR]"""

import os
import struct

from wineharness import check, check_equal, main
import install_common as ic
from setup_deploy import make_setup, run_quiet
from setup_names import UNINSTALL_KEY, UNINSTALLER_FILE, UNINSTALLER_FILE_X86
from win32_under_qemu import exit_unless_runnable, win32_build_dir

WIN32_BIN = win32_build_dir()
# Where a 32-bit program sees HKLM\Software on 64-bit Windows.
UNINSTALL_KEY_32 = UNINSTALL_KEY.replace("\\Software\\", "\\Software\\Wow6432Node\\")
FOLDER_32 = "C:\\Program Files (x86)\\tEvo\\Alpha"
FOLDER_64 = "C:\\Program Files\\tEvo\\Beta"
STREAMED = b"a file the 32-bit stub expands as it writes it, " * 300
SLOW = 600  # a 32-bit program's first start under qemu takes minutes


def setup_32(s):
    # In the streamed form: the 32-bit stub expands its files as it writes them.
    return make_setup(s, "alpha32", "appname=Alpha\r\ntitle=Alpha 1.0\r\n", [("a.txt", b"alpha"),
                      ("streamed.txt", STREAMED)], "--stream",
                      programs=["--arch", "x86", "--stub", os.path.join(WIN32_BIN, "tevo-stub.exe"),
                                "--uninstaller",
                                os.path.join(WIN32_BIN, "uninstall", "tevo-uninstall.exe")])


def setup_64(s):
    return make_setup(s, "beta64", "appname=Beta\r\ntitle=Beta 1.0\r\n", [("b.txt", b"beta")])


def uninstall(s, key, title, program=None):
    """Runs the entry's QuietUninstallString (with another program, when
    given); returns the exit code."""
    quiet = s.reg_query(key + title, "QuietUninstallString")
    check(quiet is not None, "%s has a QuietUninstallString" % title)
    command, _, log = quiet.partition(" /S ")
    return run_quiet(s, program or command.strip('"'), "/S", log.strip('"'), timeout=SLOW)


def machine_of(s, program):
    data = ic.read(s, program)
    return struct.unpack_from("<H", data, struct.unpack_from("<I", data, 0x3C)[0] + 4)[0]


def check_gone(s, key, title, folder):
    check(s.reg_query(key + title, "DisplayName") is None, "%s's entry is gone" % title)
    check(not ic.exists(s, folder), "%s is gone" % folder)
    publisher = folder.rsplit("\\", 1)[0]
    check(not ic.exists(s, publisher), "the empty %s is gone" % publisher)


def check_alpha_installed(s):
    check_equal(ic.read(s, FOLDER_32 + "\\a.txt"), b"alpha", "the 32-bit product's file")
    check_equal(ic.read(s, FOLDER_32 + "\\streamed.txt"), STREAMED, "its streamed file")
    check_equal(s.reg_query(UNINSTALL_KEY_32 + "Alpha 1.0", "InstallLocation"), FOLDER_32,
                "its entry, in the 32-bit view")


def test_either_order(s):
    windows = ic.windows_dir(s)
    alpha, beta = setup_32(s), setup_64(s)
    check_equal(run_quiet(s, alpha, "/S", timeout=SLOW), 0, "the 32-bit setup")
    check_equal(run_quiet(s, beta, "/S"), 0, "the 64-bit setup")
    check_alpha_installed(s)
    check_equal(s.reg_query(UNINSTALL_KEY + "Beta 1.0", "InstallLocation"), FOLDER_64,
                "the 64-bit entry, in the 64-bit view")
    for name, machine in ((UNINSTALLER_FILE_X86, 0x14C), (UNINSTALLER_FILE, 0x8664)):
        check_equal(machine_of(s, windows + "\\" + name), machine, name + "'s machine")
    check(UNINSTALLER_FILE_X86 in s.reg_query(UNINSTALL_KEY_32 + "Alpha 1.0", "UninstallString"),
          "the 32-bit product runs the 32-bit uninstaller")

    # Installed 32 then 64: the 32-bit product goes first.
    check_equal(uninstall(s, UNINSTALL_KEY_32, "Alpha 1.0"), 0, "the 32-bit uninstall")
    check_gone(s, UNINSTALL_KEY_32, "Alpha 1.0", FOLDER_32)
    check_equal(ic.read(s, FOLDER_64 + "\\b.txt"), b"beta", "the 64-bit product stays")

    # Installed 64 then 32: the 64-bit product goes first.
    check_equal(run_quiet(s, alpha, "/S", timeout=SLOW), 0, "the 32-bit setup again")
    check_equal(uninstall(s, UNINSTALL_KEY, "Beta 1.0"), 0, "the 64-bit uninstall")
    check_gone(s, UNINSTALL_KEY, "Beta 1.0", FOLDER_64)
    check_alpha_installed(s)

    # An entry that names the other architecture's uninstaller, as setups
    # wrote them when both shared one name: it still finds the entry.
    check_equal(run_quiet(s, beta, "/S"), 0, "the 64-bit setup again")
    check_equal(uninstall(s, UNINSTALL_KEY, "Beta 1.0", windows + "\\" + UNINSTALLER_FILE_X86), 0,
                "the 64-bit product's uninstall by the 32-bit uninstaller")
    check_gone(s, UNINSTALL_KEY, "Beta 1.0", FOLDER_64)
    check_alpha_installed(s)


if __name__ == "__main__":
    exit_unless_runnable(os.path.join(WIN32_BIN, "tevo-stub.exe"))
    main(test_either_order)
