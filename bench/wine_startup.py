#!/usr/bin/env python3
"""What the end user of a setup waits for, measured under Wine: start-up
until the licence window, peak memory of the setup process, and the install
step, each against its baseline measured in the same run. Started by
bench/wine-startup, which gives it a fresh copy of the prepared Wine prefix
and the environment the Wine tests get (WINEPREFIX, TEVO_BUILD, TEVO_WIN_BIN,
TEVO_SOURCE).

For each setup (real files of 10, 100 and 400 MB by default, and 100 MB of
one byte value in one file):
  start-up  time from starting setup.exe until the licence window is shown,
            against reading the setup file once (cat, warm cache) + the
            installer's package load on the host (tevo-load-time) + the
            start-up of a setup with an empty package;
  memory    the peak resident size (VmHWM) of the Wine process running the
            setup, against setup size + expanded size;
  install   from pressing Install in the directory dialog until the
            completion dialog, against a plain copy of the same files into a
            folder of the prefix (CopyFileA, file by file, in a running Wine
            process).
Every timing is the best of --repeat runs (the machine is shared).

With --stream, each size is also made in the streamed form (tevo-build
--stream) and measured beside today's setup of the same files:
  start-up  against reading the setup file + the host's load of the package
            (its checksum of the stored bytes and the tree: nothing expands)
            + the empty setup's start-up;
  memory    the peak of the process's anonymous memory (RssAnon, sampled
            every few milliseconds: the setup file's own pages, which the
            system may drop at any time, are left out) against the window
            the files expand through + 64 MB;
  whole     start-up + install step, against today's setup's.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "wine"))

from wineharness import WINE64, Session  # noqa: E402
from setup_names import COMPLETE, DIRECTORY, IDC_RUN_APP, IDC_TEXT, IDOK, LICENSE  # noqa: E402

CORPUS = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
MB = 1000 * 1000
# Generous: a slow start-up is what this measures, not a failure.
WINDOW_TIMEOUT = 900


def run(*command, **kwargs):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, **kwargs).stdout


def corpus_files():
    names = sorted(os.listdir(CORPUS))
    paths = [os.path.join(CORPUS, n) for n in names]
    return [p for p in paths if os.path.isfile(p) and not os.path.islink(p)]


def link_or_copy(source, target):
    try:
        os.link(source, target)
    except OSError:
        shutil.copyfile(source, target)


def real_files(folder, size):
    """Fills folder with the DLL corpus, sorted by name and repeated in
    subfolders as needed, until at least `size` bytes are in."""
    os.makedirs(folder)
    files = corpus_files()
    total = 0
    copy = 0
    while total < size:
        sub = os.path.join(folder, "copy%d" % copy)
        os.makedirs(sub)
        for path in files:
            if total >= size:
                break
            link_or_copy(path, os.path.join(sub, os.path.basename(path)))
            total += os.path.getsize(path)
        copy += 1


def one_value_file(folder, size):
    os.makedirs(folder)
    chunk = bytes(MB)
    with open(os.path.join(folder, "zeros.bin"), "wb") as f:
        for _ in range(size // MB):
            f.write(chunk)


def folder_size(folder):
    return sum(os.path.getsize(os.path.join(d, f))
               for d, _, names in os.walk(folder) for f in names)


class Setup:
    def __init__(self, name, files, stream=False):
        self.name = name
        self.files = files
        self.stream = stream
        self.path = None
        self.package = None
        self.setup_size = 0
        self.expanded = 0
        self.load_seconds = 0.0


def make_setup(args, work, setup):
    script = os.path.join(work, "script.txt")
    licence = os.path.join(work, "licence.txt")
    if not os.path.exists(script):
        with open(script, "w") as f:
            f.write("appname=tEvo Bench\ntitle=tEvo Bench\n")
        with open(licence, "w") as f:
            f.write("The licence of the start-up measurement.\n")
    setup.package = os.path.join(work, setup.name + ".pkg")
    setup.path = os.path.join(work, setup.name + ".exe")
    run(args.tevo_build, "pack", "--script", script, "--files", setup.files, "--license",
        licence, "--arch", "x64", "--uninstaller", args.uninstaller, "--level", args.level, "--seed", "1",
        *(["--format", args.format] if args.format else []),
        *(["--stream"] if setup.stream else []), "-q", "-o", setup.package)
    run(args.tevo_build, "embed", "--stub", args.stub, setup.package, "-o", setup.path)
    setup.setup_size = os.path.getsize(setup.path)
    # One load per process, as the installer does it: a second load in the
    # same process finds its memory already mapped and faulted in.
    for attempt in range(args.repeat):
        fields = dict(item.split("=") for item in
                      run(args.load_time, setup.package, "1").decode().split())
        seconds = float(fields["seconds"])
        setup.load_seconds = seconds if attempt == 0 else min(setup.load_seconds, seconds)
        setup.expanded = int(fields["expanded"])
    os.remove(setup.package)  # only the setup is needed from here on


def read_seconds(path):
    """Time to read the file once, warm cache, as cat does it."""
    start = time.monotonic()
    with open(path, "rb") as source, open(os.devnull, "wb") as sink:
        subprocess.run(["cat"], stdin=source, stdout=sink, check=True)
    return time.monotonic() - start


def peak_memory(pid):
    """VmHWM of a process in bytes; 0 when it has gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


class AnonymousPeak(threading.Thread):
    """The largest RssAnon of a process, looked at every 2 ms until stop()."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.peak, self.running = pid, 0, True
        self.start()

    def run(self):
        path = "/proc/%d/status" % self.pid
        while self.running:
            try:
                with open(path) as f:
                    for line in f:
                        if line.startswith("RssAnon:"):
                            self.peak = max(self.peak, int(line.split()[1]) * 1024)
            except OSError:
                return
            time.sleep(0.002)

    def stop(self):
        self.running = False
        self.join()
        return self.peak


def settle():
    """Lets the disk write back what the run before wrote."""
    subprocess.run(["sync"], check=True)


class Run:
    def __init__(self):
        self.startup = self.install = None
        self.peak = 0


def best(a, b):
    return b if a is None or b < a else a


def timed_wait(s, caption):
    """Waits for a window, looking for it every millisecond: the driver's
    usual 10 ms would add 5 ms on average to the time measured."""
    s.driver("wait", caption, WINDOW_TIMEOUT * 1000, 1)


def run_setup(s, setup, target, at_completion):
    """One whole installation; returns its start-up and install times, the
    setup process's peak memory and what at_completion() returns, called
    while the completion dialog is up."""
    settle()
    result = Run()
    start = time.monotonic()
    proc = s.start(setup.path)
    anonymous = AnonymousPeak(proc.pid)
    timed_wait(s, LICENSE)
    result.startup = time.monotonic() - start
    result.peak = peak_memory(proc.pid)
    s.click(LICENSE, IDOK)
    s.wait(DIRECTORY)
    s.set_text(DIRECTORY, IDC_TEXT, target)
    settle()
    start = time.monotonic()
    s.click(DIRECTORY, IDOK)
    timed_wait(s, COMPLETE)
    result.install = time.monotonic() - start
    result.peak = max(result.peak, peak_memory(proc.pid))
    result.anonymous = anonymous.stop()
    result.at_completion = at_completion()
    s.driver("setcheck", COMPLETE, IDC_RUN_APP, 0)
    s.click(COMPLETE, IDOK)
    code = proc.wait(timeout=60)
    if code != 0:
        raise RuntimeError("%s ended with exit code %d" % (setup.name, code))
    return result


def copy_seconds(s, source, target):
    """A plain copy of the files into a folder of the prefix: CopyFileA file
    by file, in the driver, a Wine process that is already running (so Wine's
    process start-up is not counted)."""
    settle()
    start = time.monotonic()
    s.driver("copy", s.windows_path(source), target)
    return time.monotonic() - start


def measure(s, args, setup, row):
    target = "C:\\bench\\install"
    copy_target = "C:\\bench\\copy"
    for _ in range(args.repeat):
        row["read"] = best(row.get("read"), read_seconds(setup.path))
        # The plain copy runs while the setup still holds its memory and the
        # installed files are still there, so that it finds memory in the
        # state the install step found it in.
        one = run_setup(s, setup, target,
                        lambda: copy_seconds(s, setup.files, copy_target))
        row["startup"] = best(row.get("startup"), one.startup)
        row["install"] = best(row.get("install"), one.install)
        row["copy"] = best(row.get("copy"), one.at_completion)
        row["peak"] = max(row.get("peak", 0), one.peak)
        row["anonymous"] = max(row.get("anonymous", 0), one.anonymous)
        shutil.rmtree(s.unix_path(target))
        shutil.rmtree(s.unix_path(copy_target), ignore_errors=True)


def report(rows, empty):
    """One column per setup, one row per ratio; the measured figures below."""
    names = [setup.name for setup, _ in rows]
    width = max(12, max(len(n) for n in names))
    figure = "%-50s" + (" %" + str(width) + "s") * len(rows) + "  %s"

    def line(title, goal, values):
        print(figure % ((title,) + tuple(values) + (goal,)))

    def ratios(title, goal, ratio):
        line(title, goal, ["%.2f" % ratio(setup, row) for setup, row in rows])

    def both(setup):
        return setup.setup_size + setup.expanded

    print()
    line("", "goal", names)
    line("setup file MB", "", ["%.1f" % (setup.setup_size / MB) for setup, _ in rows])
    line("expanded package MB", "", ["%.1f" % (setup.expanded / MB) for setup, _ in rows])
    ratios("start-up / (read + host load + empty start-up)", "<= 1.5",
           lambda setup, row: row["startup"] /
           (row["read"] + setup.load_seconds + empty["startup"]))
    ratios("peak memory / (1.1 x (setup + expanded) + 16 MB)", "<= 1",
           lambda setup, row: row["peak"] / (1.1 * both(setup) + 16 * MB))
    ratios("(peak - empty setup's peak) / (setup + expanded)", "",
           lambda setup, row: (row["peak"] - empty["peak"]) / both(setup))
    ratios("install step / plain copy", "<= 1.5", lambda setup, row: row["install"] / row["copy"])
    # Nearly all of the empty setup's step is Wine closing the directory
    # dialog and opening the completion dialog, which no file copy pays.
    ratios("(install step - empty setup's step) / plain copy", "",
           lambda setup, row: (row["install"] - empty["install"]) / row["copy"])
    print()
    print("measured (best of the runs; seconds and MB):")
    line("start-up s", "", ["%.3f" % row["startup"] for _, row in rows])
    line("read s (cat)", "", ["%.3f" % row["read"] for _, row in rows])
    line("host load s (descramble + expand)", "",
         ["%.3f" % setup.load_seconds for setup, _ in rows])
    line("peak MB (VmHWM)", "", ["%.1f" % (row["peak"] / MB) for _, row in rows])
    line("install step s", "", ["%.3f" % row["install"] for _, row in rows])
    line("plain copy s", "", ["%.3f" % row["copy"] for _, row in rows])
    print("empty setup: start-up %.3f s, peak %.1f MB, install step %.3f s" %
          (empty["startup"], empty["peak"] / MB, empty["install"]))


def window_bytes(expanded):
    """The window tevo-build gives a package of this much data: the smallest
    power of two that holds it, from 64 KiB to 64 MiB."""
    window = 1 << 16
    while window < expanded and window < (1 << 26):
        window *= 2
    return window


def report_streamed(rows, empty):
    """Each streamed setup against today's setup of the same files."""
    today = {setup.files: row for setup, row in rows if not setup.stream}
    streamed = [(setup, row, today[setup.files]) for setup, row in rows if setup.stream]
    if not streamed:
        return
    width = max(12, max(len(setup.name) for setup, _, _ in streamed))
    figure = "%-50s" + (" %" + str(width) + "s") * len(streamed) + "  %s"

    def line(title, goal, values):
        print(figure % ((title,) + tuple(values) + (goal,)))

    print()
    print("the streamed form against today's setups of the same files:")
    line("", "goal", [setup.name for setup, _, _ in streamed])
    line("window MB", "", ["%.1f" % (window_bytes(setup.expanded) / MB) for setup, _, _ in streamed])
    line("start-up / (read + host load + empty start-up)", "<= 1.2",
         ["%.2f" % (row["startup"] / (row["read"] + setup.load_seconds + empty["startup"]))
          for setup, row, _ in streamed])
    line("peak anonymous memory / (window + 64 MB)", "<= 1",
         ["%.2f" % (row["anonymous"] / (window_bytes(setup.expanded) + 64 * MB))
          for setup, row, _ in streamed])
    line("(start-up + install) / today's", "<= 1.1",
         ["%.2f" % ((row["startup"] + row["install"]) / (old["startup"] + old["install"]))
          for _, row, old in streamed])
    line("start-up s, today's", "", ["%.3f / %.3f" % (row["startup"], old["startup"])
                                     for _, row, old in streamed])
    line("install step s, today's", "", ["%.3f / %.3f" % (row["install"], old["install"])
                                         for _, row, old in streamed])
    line("peak anonymous MB, today's", "", ["%.1f / %.1f" % (row["anonymous"] / MB,
                                                              old["anonymous"] / MB)
                                            for _, row, old in streamed])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", default="10,100,400",
                        help="sizes of the real-file setups in MB (default 10,100,400)")
    parser.add_argument("--one-value", type=int, default=100,
                        help="MB of the one-value file, 0 for none (default 100)")
    parser.add_argument("--repeat", type=int, default=3, help="runs per figure; the best counts")
    parser.add_argument("--level", default="best", help="pack level (default best)")
    parser.add_argument("--format", choices=["1", "2"],
                        help="block format of the setups (default: tevo-build's)")
    parser.add_argument("--stream", action="store_true",
                        help="also make each size in the streamed form and compare")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    win_bin = os.environ["TEVO_WIN_BIN"]
    host_bin = os.path.dirname(os.path.dirname(os.environ["TEVO_BUILD"]))
    args.tevo_build = os.environ["TEVO_BUILD"]
    args.load_time = os.path.join(host_bin, "bench", "tevo-load-time")
    args.stub = os.path.join(win_bin, "tevo-stub.exe")
    args.uninstaller = os.path.join(win_bin, "uninstall", "tevo-uninstall.exe")
    for needed in (args.tevo_build, args.load_time, args.stub, args.uninstaller):
        if not os.path.exists(needed):
            sys.exit("wine-startup: %s is missing; run scripts/build first" % needed)

    work = tempfile.mkdtemp(prefix="tevo-startup-", dir=os.environ.get("TEVO_BENCH_TMP"))
    try:
        setups = [Setup("empty", os.path.join(work, "files-empty"))]
        os.makedirs(setups[0].files)
        for size in [int(x) for x in args.sizes.split(",") if x]:
            setup = Setup("files-%dMB" % size, os.path.join(work, "files-%d" % size))
            real_files(setup.files, size * MB)
            setups.append(setup)
            if args.stream:
                setups.append(Setup(setup.name + "-stream", setup.files, stream=True))
        if args.one_value:
            setup = Setup("one-value-%dMB" % args.one_value, os.path.join(work, "one-value"))
            one_value_file(setup.files, args.one_value * MB)
            setups.append(setup)
        for setup in setups:
            print("making %s (%.1f MB of files)" % (setup.name, folder_size(setup.files) / MB),
                  flush=True)
            make_setup(args, work, setup)

        s = Session("bench-startup")
        try:
            s.windows()  # the driver is running before the first timing
            rows = []
            for setup in setups:
                print("measuring %s" % setup.name, flush=True)
                row = {}
                measure(s, args, setup, row)
                rows.append((setup, row))
        finally:
            s.close()
        report(rows[1:], rows[0][1])
        report_streamed(rows[1:], rows[0][1])
    finally:
        if args.keep:
            print("work folder kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
