#!/usr/bin/env python3
"""The Windows build of tevo-build as a developer on Windows gets it: the
CPack ZIP tevo-setup-<version>-win64.zip unpacked, bin/tevo-build.exe run
under Wine with the stub it finds in share/tevo/ beside it. Its setup for
the demo, made with a fixed --seed, must be byte for byte the one the Linux
tool makes from the same stub and inputs; its list and extract must agree
with the Linux tool's.

Usage: windows_tool_test.py WIN64_BUILD_DIR OBJDUMP
Environment: TEVO_BUILD (host tevo-build), TEVO_SOURCE, WINE64, WINEPREFIX.
"""

import filecmp
import os
import re
import subprocess
import sys
import tempfile

from wineharness import WINE64

BUILD = os.path.abspath(sys.argv[1])
OBJDUMP = sys.argv[2]
TEVO_BUILD = os.environ["TEVO_BUILD"]
SOURCE = os.environ["TEVO_SOURCE"]
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "shell32.dll", "ole32.dll"}
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def run(args, **kw):
    p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    return p.returncode, p.stdout.decode("latin-1").replace("\r\n", "\n"), p.stderr.decode("latin-1")


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def tree(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


def main():
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)  # a console program: no screen needed
    with tempfile.TemporaryDirectory() as work:
        code, out, err = run(["cpack", "-G", "ZIP", "-B", os.path.join(work, "zip")], cwd=BUILD)
        version = re.search(r"tevo-setup-([0-9.]+)-win64\.zip", out)
        check(code == 0 and version is not None, "cpack -G ZIP makes tevo-setup-<version>-win64.zip " + err)
        if not version:
            return
        unpacked = os.path.join(work, "unpacked")
        os.makedirs(unpacked)
        run(["cmake", "-E", "tar", "xf", os.path.join(work, "zip", version.group(0))], cwd=unpacked)
        tool = os.path.join(unpacked, "bin", "tevo-build.exe")
        data = os.path.join(unpacked, "share", "tevo")
        for f in (tool, os.path.join(data, "tevo-stub.exe"), os.path.join(data, "tevo-uninstall.exe"),
                  os.path.join(data, "x64", "tevo-stub.exe"), os.path.join(data, "x64", "tevo-uninstall.exe"),
                  os.path.join(unpacked, "share", "doc", "tevo", "README.md")):
            check(os.path.isfile(f), "the ZIP holds " + os.path.relpath(f, unpacked))

        _, dump, _ = run([OBJDUMP, "-p", tool])
        dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", dump)}
        check(dlls <= SYSTEM_DLLS, "tevo-build.exe needs only system DLLs: " + " ".join(sorted(dlls)))

        code, out, _ = run([WINE64, tool, "--version"], env=env)
        check(code == 0 and out == "tevo-build %s\n" % version.group(1), "--version under Wine: " + out.strip())

        demo_files = os.path.join(BUILD, "demo", "files")
        inputs = ["--script", os.path.join(SOURCE, "demo", "script.txt"), "--files", demo_files,
                  "--license", os.path.join(SOURCE, "demo", "licence.txt"), "--seed", "1234567", "--level", "best"]
        win_inputs = [wine_path(a) if os.path.isabs(a) else a for a in inputs]
        win_setup = os.path.join(work, "win-setup.exe")
        code, out, err = run([WINE64, tool, "setup"] + win_inputs + ["-o", wine_path(win_setup)], env=env)
        check(code == 0 and os.path.isfile(win_setup), "setup under Wine without --stub " + err)

        host_setup = os.path.join(work, "host-setup.exe")
        args = [TEVO_BUILD, "setup"] + inputs + ["--stub", os.path.join(data, "tevo-stub.exe"),
                                                 "--uninstaller", os.path.join(data, "tevo-uninstall.exe")]
        code, _, err = run(args + ["-o", host_setup])
        check(code == 0, "setup with the Linux tool " + err)
        check(os.path.isfile(win_setup) and filecmp.cmp(win_setup, host_setup, shallow=False),
              "same --seed: the Windows and Linux tools make the same setup.exe byte for byte")

        # --arch x64 takes the 64-bit programs of share/tevo/x64/ beside it.
        win_setup64, host_setup64 = os.path.join(work, "win64.exe"), os.path.join(work, "host64.exe")
        code, _, err = run([WINE64, tool, "setup", "--arch", "x64"] + win_inputs + ["-o", wine_path(win_setup64)],
                           env=env)
        run([TEVO_BUILD, "setup"] + inputs + ["--stub", os.path.join(data, "x64", "tevo-stub.exe"),
                                              "--uninstaller", os.path.join(data, "x64", "tevo-uninstall.exe"),
                                              "-o", host_setup64])
        check(code == 0 and os.path.isfile(win_setup64) and filecmp.cmp(win_setup64, host_setup64, shallow=False)
              and not filecmp.cmp(win_setup64, host_setup, shallow=False),
              "setup --arch x64 under Wine: the ZIP's 64-bit stub and uninstaller " + err)

        code, win_list, _ = run([WINE64, tool, "list", wine_path(win_setup)], env=env)
        _, host_list, _ = run([TEVO_BUILD, "list", host_setup])
        check(code == 0 and win_list == host_list and '"tevo-demo.exe"' in win_list and "NODE_UNINSTALLER" in win_list,
              "list under Wine")

        win_out, host_out = os.path.join(work, "win-out"), os.path.join(work, "host-out")
        code, _, err = run([WINE64, tool, "extract", wine_path(win_setup), wine_path(win_out)], env=env)
        run([TEVO_BUILD, "extract", host_setup, host_out])
        check(code == 0 and tree(win_out) == tree(host_out) and len(tree(win_out)) >= 4,
              "extract under Wine writes what the Linux tool writes " + err)

        # Threads: a file of three segments and a few small ones, coded on 3
        # threads under Wine and on one by the Linux tool.
        folder = os.path.join(work, "threads")
        os.makedirs(folder)
        seed = 7
        for name, size in (("large.bin", 5 << 20), ("a.txt", 3000), ("b.txt", 70000)):
            words = bytearray()
            while len(words) < size:
                seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
                words += b"word%d " % (seed % 5000)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(bytes(words[:size]))
        script = os.path.join(work, "threads.txt")
        with open(script, "w") as f:
            f.write("appname=Threads\n")
        pack = ["pack", "--script", script, "--files", folder,
                "--no-license", "--no-uninstaller", "--seed", "99", "--level", "best", "-q"]
        win_pack, host_pack = os.path.join(work, "win.pkg"), os.path.join(work, "host.pkg")
        code, _, err = run([WINE64, tool] + [wine_path(a) if os.path.isabs(a) else a for a in pack]
                           + ["--jobs", "3", "-o", wine_path(win_pack)], env=env)
        check(code == 0, "pack --jobs 3 under Wine " + err)
        run([TEVO_BUILD] + pack + ["--jobs", "1", "-o", host_pack])
        check(os.path.isfile(win_pack) and filecmp.cmp(win_pack, host_pack, shallow=False),
              "3 threads under Wine pack what one thread packs on Linux, byte for byte")

        # Code page 932 through Windows' own conversion: the same bytes as iconv's.
        japanese = os.path.join(work, "japanese.txt")
        with open(japanese, "wb") as f:
            f.write("appname=\u65e5\u672c\r\ntitle=\u30bd\u30d5\u30c8 1.0\r\n".encode("utf-8"))
        pack932 = ["pack", "--script", japanese, "--files", folder, "--no-license", "--no-uninstaller",
                   "--codepage", "932", "--seed", "5", "--level", "store", "-q"]
        win_932, host_932 = os.path.join(work, "win932.pkg"), os.path.join(work, "host932.pkg")
        code, _, err = run([WINE64, tool] + [wine_path(a) if os.path.isabs(a) else a for a in pack932]
                           + ["-o", wine_path(win_932)], env=env)
        run([TEVO_BUILD] + pack932 + ["-o", host_932])
        check(code == 0 and os.path.isfile(win_932) and filecmp.cmp(win_932, host_932, shallow=False),
              "--codepage 932 under Wine packs what iconv packs on Linux " + err)
        code, win_list, _ = run([WINE64, tool, "list", "--codepage", "932", wine_path(win_932)], env=env)
        _, host_list, _ = run([TEVO_BUILD, "list", "--codepage", "932", host_932])
        check(code == 0 and win_list == host_list, "list --codepage 932 under Wine")

        # Names of any script read from the folder as they are: the program
        # asks Windows for UTF-8 as its code page. The Unicode package of the
        # Wine tests' fixture, with a C locale's code page 1252 around it.
        fixture = os.path.join(SOURCE, "tests", "wine", "fixtures", "unicode")
        unicode_inputs = ["pack", "--script", os.path.join(fixture, "script.txt"), "--files",
                          os.path.join(fixture, "files"), "--license", os.path.join(fixture, "licence.txt"),
                          "--no-uninstaller", "--seed", "11", "-q"]
        win_unicode, host_unicode = os.path.join(work, "winuni.pkg"), os.path.join(work, "hostuni.pkg")
        code, _, err = run([WINE64, tool] + [wine_path(a) if os.path.isabs(a) else a for a in unicode_inputs]
                           + ["-o", wine_path(win_unicode)], env=dict(env, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
        run([TEVO_BUILD] + unicode_inputs + ["-o", host_unicode])
        check(code == 0 and os.path.isfile(win_unicode) and filecmp.cmp(win_unicode, host_unicode, shallow=False),
              "names from several scripts under Wine: what Linux packs " + err)

        code, _, err = run([WINE64, tool, "setup"] + win_inputs + ["--stub", wine_path(os.path.join(work, "none.exe")),
                                                                  "-o", wine_path(win_setup)], env=env)
        check(code == 1 and "none.exe" in err and filecmp.cmp(win_setup, host_setup, shallow=False),
              "a missing stub: exit 1, output left alone")


main()
print("%d failed" % len(failures))
sys.exit(1 if failures else 0)
