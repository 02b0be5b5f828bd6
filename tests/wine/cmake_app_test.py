#!/usr/bin/env python3
"""examples/cmake-app as a user meets it: tEvo Setup installed with
`cmake --install` into a prefix of its own, the example copied out,
configured against that prefix with the mingw-w64 toolchain
(find_package(tEvo)), built into hello-setup.exe, built again only when an
input changes, and the setup run under Wine through to completion.

The installed stub and uninstaller are the i686 builds, which this
machine's 64-bit-only Wine cannot run; the test puts this tree's x86_64
builds of the same sources in their place in the prefix.

Usage: cmake_app_test.py HOST_BUILD_DIR
Environment: as every Wine test (TEVO_WIN_BIN, TEVO_SOURCE, WINEPREFIX).
"""

import os
import shutil
import subprocess
import sys
import tempfile

from wineharness import check, check_equal, main
import install_common as ic

HOST_BUILD = os.path.abspath(sys.argv.pop(1))
DIR = "C:\\Program Files\\tEvo\\Hello App"
TITLE = "Hello App 1.0"


def run(*args, cwd=None):
    p = subprocess.run(list(args), cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = p.stdout.decode("latin-1")
    check(p.returncode == 0, " ".join(args[:3]) + ": " + out[-2000:])
    return out


def test_cmake_app(s):
    work = tempfile.mkdtemp(prefix="tevo-cmake-app-")
    try:
        prefix = os.path.join(work, "prefix")
        run("cmake", "--install", HOST_BUILD, "--prefix", prefix)
        for name in ("tevo-stub.exe", "uninstall/tevo-uninstall.exe"):
            shutil.copyfile(s.bin(name), os.path.join(prefix, "share", "tevo", os.path.basename(name)))

        source = os.path.join(work, "hello")
        shutil.copytree(os.path.join(s.source, "examples", "cmake-app"), source)
        build = os.path.join(work, "build")
        run("cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + prefix,
            "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(s.source, "cmake", "toolchain-x86_64-w64-mingw32.cmake"))
        out = run("cmake", "--build", build)
        setup = os.path.join(build, "hello-setup.exe")
        check("Making setup program" in out and os.path.isfile(setup), "hello-setup.exe made")
        run("cmake", "--build", build)  # the first build's new app folder re-runs the glob once
        out = run("cmake", "--build", build)
        check("no work to do" in out, "nothing changed, nothing made: " + out)
        with open(os.path.join(source, "licence.txt"), "a") as f:
            f.write("Changed.\n")
        out = run("cmake", "--build", build)
        check("Making setup program" in out, "a changed licence makes the setup again: " + out)

        listing = run(os.path.join(prefix, "bin", "tevo-build"), "list", setup)
        check("NODE_UNINSTALLER" in listing and '"hello.exe"' in listing, "the setup carries " + listing)

        ic.remove_tree(s, DIR)
        ic.install(s, setup, DIR)
        with open(os.path.join(build, "hello.exe"), "rb") as f:
            check_equal(ic.read(s, DIR + "\\hello.exe"), f.read(), "installed hello.exe")
        check(ic.exists(s, DIR + "\\readme.txt"), "readme.txt installed")
        check(ic.exists(s, DIR + "\\uninstall.inf"), "uninstall.inf written")
        uninstall = s.reg_query(ic.UNINSTALL_KEY + TITLE, "UninstallString")
        check(uninstall is not None and "tEvoUninstall.exe" in uninstall, "Uninstall entry: %s" % uninstall)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(test_cmake_app)
