#!/usr/bin/env python3
"""examples/cmake-app as a user meets it: tEvo Setup installed with
`cmake --install` into a prefix of its own, the example copied out,
configured against that prefix with the toolchain files it ships (they keep
find_package() to the target's root, CMAKE_FIND_ROOT_PATH_MODE_PACKAGE
ONLY), built into hello-setup.exe, built again only when an input changes,
and the setup run under Wine through to completion.

The x86_64 toolchain gives a 64-bit program and a 64-bit setup, made from
the installed x86_64 stub: it proposes C:\\Program Files\\tEvo\\<appname> and
registers in the 64-bit registry view. The i686 toolchain's setup is only
built and listed: 32-bit programs run under the tests' Wine only through
qemu-i386, which the one 32-bit smoke test covers.

The same prefix's tevo-build then makes the installed demo into a setup with
`tevo-build setup --arch x64` and nothing else: the shipped x86_64 stub and
uninstaller, the same folder and registry view.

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


def configure(s, source, build, prefix, arch):
    toolchain = os.path.join(source, "toolchain-%s-w64-mingw32.cmake" % arch)
    run("cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + prefix,
        "-DCMAKE_TOOLCHAIN_FILE=" + toolchain)


def machine(path):
    """The PE machine field: 0x14c for i386, 0x8664 for x86_64."""
    with open(path, "rb") as f:
        data = f.read(4096)
    pe = int.from_bytes(data[0x3C:0x40], "little")
    return int.from_bytes(data[pe + 4:pe + 6], "little")


def check_64_bit_entry(s, title, value):
    """The product's Uninstall entry (its `value`) is in the 64-bit view of
    the registry and not in the 32-bit one."""
    for view, present in (("/reg:64", True), ("/reg:32", False)):
        code, _ = s.run("reg", "query", ic.UNINSTALL_KEY + title, "/v", value, view)
        check((code == 0) == present, "the entry is %sin the %s view of the registry"
              % ("" if present else "not ", view[5:] + "-bit"))


def test_cmake_app(s):
    work = tempfile.mkdtemp(prefix="tevo-cmake-app-")
    try:
        prefix = os.path.join(work, "prefix")
        run("cmake", "--install", HOST_BUILD, "--prefix", prefix)
        tool = os.path.join(prefix, "bin", "tevo-build")
        source = os.path.join(work, "hello")
        shutil.copytree(os.path.join(s.source, "examples", "cmake-app"), source)

        # A setup shows a licence unless it is made without one on purpose:
        # leaving LICENSE out stops the configure, NO_LICENSE makes the setup.
        with open(os.path.join(source, "CMakeLists.txt")) as f:
            listfile = f.read()
        check("  LICENSE licence.txt\n" in listfile, "the example gives LICENSE")
        for licence, fails in (("", True), ("  NO_LICENSE\n", False)):
            variant = os.path.join(work, "variant" + str(int(fails)))
            shutil.copytree(source, variant)
            with open(os.path.join(variant, "CMakeLists.txt"), "w") as f:
                f.write(listfile.replace("  LICENSE licence.txt\n", licence))
            p = subprocess.run(["cmake", "-S", variant, "-B", os.path.join(variant, "build"), "-G", "Ninja",
                                "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_TOOLCHAIN_FILE=" +
                                os.path.join(variant, "toolchain-x86_64-w64-mingw32.cmake")],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            out = " ".join(p.stdout.decode("latin-1").split())  # CMake wraps its messages
            check((p.returncode != 0) == fails, "configure with %r: %s" % (licence, out[-1500:]))
            check(("needs LICENSE <file>, or NO_LICENSE" in out) == fails,
                  "the missing LICENSE is named: " + out[-1500:])

        # The 32-bit product: found and made with the i686 toolchain file.
        build32 = os.path.join(work, "build32")
        configure(s, source, build32, prefix, "i686")
        run("cmake", "--build", build32)
        setup32 = os.path.join(build32, "hello-setup.exe")
        check_equal(machine(setup32), 0x14C, "the i686 toolchain makes a 32-bit setup")

        build = os.path.join(work, "build")
        configure(s, source, build, prefix, "x86_64")
        out = run("cmake", "--build", build)
        setup = os.path.join(build, "hello-setup.exe")
        check("Making setup program" in out and os.path.isfile(setup), "hello-setup.exe made")
        check_equal(machine(setup), 0x8664, "the x86_64 toolchain makes a 64-bit setup")
        run("cmake", "--build", build)  # the first build's new app folder re-runs the glob once
        out = run("cmake", "--build", build)
        check("no work to do" in out, "nothing changed, nothing made: " + out)
        with open(os.path.join(source, "licence.txt"), "a") as f:
            f.write("Changed.\n")
        out = run("cmake", "--build", build)
        check("Making setup program" in out, "a changed licence makes the setup again: " + out)

        listing = run(tool, "list", setup)
        check("NODE_UNINSTALLER" in listing and '"hello.exe"' in listing, "the setup carries " + listing)
        uninstaller = os.path.join(work, "extracted")
        run(tool, "extract", setup, uninstaller)
        found = [n for n in os.listdir(uninstaller) if "uninstall" in n.lower()]
        check(len(found) == 1 and machine(os.path.join(uninstaller, found[0])) == 0x8664,
              "the 64-bit setup carries the x86_64 uninstaller: %s" % found)

        ic.remove_tree(s, DIR)
        ic.install_as_proposed(s, setup, DIR)
        with open(os.path.join(build, "hello.exe"), "rb") as f:
            check_equal(ic.read(s, DIR + "\\hello.exe"), f.read(), "installed hello.exe")
        check(ic.exists(s, DIR + "\\readme.txt"), "readme.txt installed")
        check(ic.exists(s, DIR + "\\uninstall.inf"), "uninstall.inf written")
        uninstall = s.reg_query(ic.UNINSTALL_KEY + TITLE, "UninstallString")
        check(uninstall is not None and ic.UNINSTALLER_FILE in uninstall, "Uninstall entry: %s" % uninstall)
        check_64_bit_entry(s, TITLE, "DisplayName")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_installed_tool_makes_a_64_bit_setup(s):
    """`tevo-build setup --arch x64` of the installed tool, on the demo it
    installs, with nothing but the shipped programs."""
    work = tempfile.mkdtemp(prefix="tevo-x64-")
    try:
        prefix = os.path.join(work, "prefix")
        run("cmake", "--install", HOST_BUILD, "--prefix", prefix)
        demo = os.path.join(prefix, "share", "doc", "tevo", "demo")
        setup = os.path.join(work, "setup64.exe")
        run(os.path.join(prefix, "bin", "tevo-build"), "setup", "--arch", "x64",
            "--script", os.path.join(demo, "script.txt"), "--files", os.path.join(demo, "files"),
            "--license", os.path.join(demo, "licence.txt"), "-q", "-o", setup, cwd=work)
        check_equal(machine(setup), 0x8664, "--arch x64 makes a 64-bit setup")
        check(os.access(setup, os.X_OK), "the setup program can be run")

        folder = "C:\\Program Files\\tEvo\\tEvo Demo"
        title = "tEvo Demo 1.0"
        ic.remove_tree(s, folder)
        ic.install_as_proposed(s, setup, folder)
        check(ic.exists(s, folder + "\\tevo-demo.exe"), "the demo installed into " + folder)
        check_64_bit_entry(s, title, "UninstallString")
        with open(os.path.join(prefix, "share", "tevo", "x64", "tevo-uninstall.exe"), "rb") as f:
            check_equal(ic.read(s, ic.windows_dir(s) + "\\" + ic.UNINSTALLER_FILE), f.read(),
                        "the shipped 64-bit uninstaller is the one installed")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(test_cmake_app, test_installed_tool_makes_a_64_bit_setup)
