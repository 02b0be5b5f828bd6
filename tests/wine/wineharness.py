"""Runs Windows programs under Wine on a private Xvfb screen and drives their
windows the way a person would, for the end-to-end tests.

Typical use in a test script (run by ctest through tevo_add_wine_test, which
sets TEVO_BUILD, TEVO_WIN_BIN and TEVO_SOURCE, in its own prefix copy from
own_prefix.sh, which sets WINEPREFIX, WINE64 and WINESERVER):

    from wineharness import Session, check, main

    def test_refuse(s):
        setup = s.start(s.bin("tests/wine/some_setup.exe"))
        s.wait("tEvo License Agreement")
        s.screenshot("licence")
        s.click("tEvo License Agreement", 2)       # "&No"
        check(s.exit_code(setup) == 0, "exit code 0")

    if __name__ == "__main__":
        main(test_refuse, screen="1024x768")

`main` runs each test function in a fresh Session (own Xvfb, own wineserver),
prints "N passed, N failed" and exits non-zero on a failure. Screenshots go
to TEVO_WIN_BIN/screenshots/<test>-<name>.png.
"""

import os
import shutil
import subprocess
import sys
import time
import traceback

# Set by tests/wine/wine_paths.sh, which own_prefix.sh and the scripts source.
WINE64 = os.environ.get("WINE64", "")
WINESERVER = os.environ.get("WINESERVER", "")


class CheckFailed(Exception):
    pass


def check(condition, what):
    """Fails the current test with a message when condition is false."""
    if not condition:
        raise CheckFailed(what)


def check_equal(actual, expected, what):
    if actual != expected:
        raise CheckFailed("%s: expected %r, got %r" % (what, expected, actual))


class Image:
    """A screenshot as raw RGB pixels (from a binary PPM)."""

    def __init__(self, ppm):
        parts = []
        pos = 0
        while len(parts) < 4:  # magic, width, height, maxval
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos) + 1
                continue
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            parts.append(ppm[pos:end])
            pos = end
        if parts[0] != b"P6":
            raise ValueError("not a binary PPM")
        self.width, self.height = int(parts[1]), int(parts[2])
        self.pixels = ppm[pos + 1:pos + 1 + self.width * self.height * 3]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def column(self, x):
        return [self.pixel(x, y) for y in range(self.height)]

    def row(self, y):
        return [self.pixel(x, y) for x in range(self.width)]


class Session:
    """One Xvfb screen and one wineserver for a test; close() tears both down."""

    def __init__(self, name, screen="1024x768"):
        self.name = name
        if not WINE64 or not WINESERVER:
            raise RuntimeError("WINE64 and WINESERVER are not set: run through tests/wine/own_prefix.sh")
        self.prefix = os.environ["WINEPREFIX"]
        self.win_bin = os.environ.get("TEVO_WIN_BIN", "")
        self.source = os.environ.get("TEVO_SOURCE", "")
        self.tevo_build = os.environ.get("TEVO_BUILD", "")
        self.shots = os.path.join(self.win_bin or ".", "screenshots")
        os.makedirs(self.shots, exist_ok=True)
        self.procs = []
        self.last_errors = ""
        self._driver = None
        self._stop_wineserver()
        self.xvfb, self.display = self._start_xvfb(screen)
        self.env = dict(os.environ)
        self.env.update(DISPLAY=self.display, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")

    # -- set-up and tear-down -------------------------------------------------

    @staticmethod
    def _start_xvfb(screen):
        read_fd, write_fd = os.pipe()
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen + "x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        return proc, ":" + number.decode().strip()

    def _stop_wineserver(self):
        env = dict(os.environ, WINEPREFIX=self.prefix)
        subprocess.run([WINESERVER, "-k"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run([WINESERVER, "-w"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def close(self):
        if self._driver:
            try:
                self._driver.stdin.close()
                self._driver.wait(timeout=5)
            except Exception:
                self._driver.kill()
        for p in self.procs:
            if p.poll() is None:
                p.kill()
        self._stop_wineserver()
        self.xvfb.terminate()
        try:
            self.xvfb.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()

    # -- paths ---------------------------------------------------------------

    def bin(self, relative):
        """A file of the Windows build tree."""
        return os.path.join(self.win_bin, relative)

    def unix_path(self, windows_path):
        """Maps a Windows path of this prefix (C:\\x\\y) to the host path."""
        drive, rest = windows_path[:2].lower(), windows_path[2:]
        base = os.path.realpath(os.path.join(self.prefix, "dosdevices", drive))
        parts = [p for p in rest.replace("\\", "/").split("/") if p]
        path = base
        for part in parts:  # Wine matches names without regard to case
            exact = os.path.join(path, part)
            if not os.path.exists(exact) and os.path.isdir(path):
                for entry in os.listdir(path):
                    if entry.lower() == part.lower():
                        exact = os.path.join(path, entry)
                        break
            path = exact
        return path

    def windows_path(self, unix_path):
        """Maps a host path inside drive_c to C:\\..., anything else to Z:\\..."""
        drive_c = os.path.realpath(os.path.join(self.prefix, "drive_c"))
        real = os.path.realpath(unix_path)
        if real == drive_c or real.startswith(drive_c + "/"):
            return "C:" + real[len(drive_c):].replace("/", "\\") or "C:\\"
        return "Z:" + real.replace("/", "\\")

    # -- running programs ----------------------------------------------------

    def start(self, exe, *args, cwd=None):
        """Starts a Windows program; returns its Popen."""
        p = subprocess.Popen([WINE64, exe] + list(args), env=self.env, cwd=cwd,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(p)
        return p

    def run(self, exe, *args, timeout=60):
        """Runs a Windows console program to its end; returns (code, stdout)."""
        p = subprocess.run([WINE64, exe] + list(args), env=self.env, timeout=timeout,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.last_errors = p.stderr.decode("latin-1")
        return p.returncode, p.stdout.decode("latin-1")

    def exit_code(self, proc, timeout=30):
        """Waits for a started program to end and returns its exit code."""
        try:
            return proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise CheckFailed("program did not end within %d s" % timeout)

    def reg_query(self, key, value):
        """The data of a registry value as `reg query` prints it, or None."""
        # On a loaded machine `reg` has now and then failed to start: only
        # its own word that the value is not there counts as absent.
        for attempt in range(3):
            code, out = self.run("reg", "query", key, "/v", value)
            if code == 0 or "Unable to find" in out + self.last_errors:
                break
            time.sleep(1)
        if code != 0:
            return None
        # "    NAME    REG_SZ    DATA": the name may hold blanks itself.
        for line in out.splitlines():
            line = line.strip()
            rest = line[len(value):]
            fields = rest.split(None, 1)
            if (line.lower().startswith(value.lower()) and rest[:1].isspace() and fields
                    and fields[0].startswith("REG_")):
                return fields[1] if len(fields) == 2 else ""
        return None

    # -- the driver ------------------------------------------------------------

    def driver(self, *args):
        """Runs one driver command (see tests/wine/driver_main.cpp); returns its
        output, or raises CheckFailed with the driver's message."""
        if self._driver is None:
            self._driver = subprocess.Popen(
                [WINE64, self.bin("tests/wine/tevo-driver.exe"), "serve"], env=self.env,
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            self.procs.append(self._driver)
        line = "\t".join(str(a) for a in args) + "\n"
        self._driver.stdin.write(line.encode("latin-1"))
        self._driver.stdin.flush()
        answer = self._driver.stdout.readline().decode("latin-1").rstrip("\r\n")
        status, _, text = answer.partition(" ")
        text = text.replace("\\n", "\n")
        if status != "ok":
            raise CheckFailed("driver %s: %s" % (args[0], text or "no answer"))
        return text

    def wait(self, caption, timeout=20):
        return self.driver("wait", caption, int(timeout * 1000))

    def gone(self, caption, timeout=20):
        return self.driver("gone", caption, int(timeout * 1000))

    def click(self, caption, control_id):
        return self.driver("click", caption, control_id)

    def set_text(self, caption, control_id, text):
        return self.driver("settext", caption, control_id, text)

    def get_text(self, caption, control_id):
        return self.driver("gettext", caption, control_id)

    def windows(self):
        return self.driver("list")

    # -- screenshots -----------------------------------------------------------

    def screenshot(self, name, settle=0.5):
        """Saves the whole screen as PNG in the screenshots folder and returns it
        as an Image for pixel checks."""
        time.sleep(settle)  # let Wine finish painting
        ppm = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             check=True).stdout
        path = os.path.join(self.shots, "%s-%s.png" % (self.name, name))
        subprocess.run(["convert", "ppm:-", path], input=ppm, check=True)
        return Image(ppm)


def main(*tests, screen="1024x768"):
    """Runs each test function with a fresh Session and reports the outcome."""
    only = sys.argv[1:]
    passed = failed = 0
    for test in tests:
        if only and test.__name__ not in only:
            continue
        session = Session(test.__name__, screen=screen)
        try:
            test(session)
            passed += 1
            print("PASS", test.__name__, flush=True)
        except Exception as error:
            failed += 1
            print("FAIL", test.__name__, "-", error, flush=True)
            if not isinstance(error, CheckFailed):
                traceback.print_exc()
            try:
                session.screenshot("failure", settle=0)
                print(session.windows())
            except Exception:
                pass
        finally:
            session.close()
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


def fresh_dir(path):
    """Removes a host directory tree if it exists."""
    shutil.rmtree(path, ignore_errors=True)
    return path
