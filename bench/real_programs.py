#!/usr/bin/env python3
"""Size, load and pack memory on real Windows programs, against 7-Zip and xz,
each pair measured side by side in one run (whole commands; times are wall
seconds of the fastest of --runs).

    bench/real_programs.py [--corpus real-programs|held-out] [--only NAME ...]
                           [--runs N] [--cache DIR] [--tevo-build PATH]

Reads the folders that bench/fetch-real-programs fetched into its cache
(default ${XDG_CACHE_HOME:-~/.cache}/tevo-bench) and says how to fetch them
when they are not there. Per folder and in total: the package of
`tevo-build pack` (default settings) against `7zz a -mx9`, against the same
without 7-Zip's filter for machine code (`-m0=lzma2 -mf=off`), and against
`xz -9e` and `xz --x86 -9e` over a tar of the folder; loading it
(`tevo-build list`, which reads, checks and expands every node) against
`xz -dc` of the xz stream and `7zz t` of the archive; pack's peak memory."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run(args, out=None):
    """Runs a command; returns (wall seconds, peak RSS bytes)."""
    with tempfile.NamedTemporaryFile("r") as report, \
            (open(out, "wb") if out else open(os.devnull, "wb")) as sink:
        start = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + args, stdout=sink,
                           stderr=subprocess.PIPE)
        seconds = time.perf_counter() - start
        peak = int(report.read().split()[-1]) * 1024
    if p.returncode != 0:
        sys.exit("real_programs: %s failed: %s" % (" ".join(args),
                                                      p.stderr.decode(errors="replace")[-400:]))
    return seconds, peak


def fastest(runs, *args, **kw):
    return min(run(*args, **kw)[0] for _ in range(runs))


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(top, name))
               for top, _, names in os.walk(folder) for name in names)


def measure(tool, folder, work, runs):
    """The figures of one folder."""
    script = os.path.join(work, "script.txt")
    with open(script, "w") as f:
        f.write("appname=Bench\n")
    package, seven, plain7, tar = (os.path.join(work, n) for n in
                                   ("p.pkg", "a.7z", "plain.7z", "all.tar"))
    xz, xz86 = tar + ".xz", tar + ".x86.xz"
    for old in (package, seven, plain7):
        if os.path.exists(old):
            os.remove(old)
    m = {"input": folder_bytes(folder)}
    m["pack_seconds"], m["pack_peak"] = run([tool, "pack", "-q", "--no-license", "--no-uninstaller",
                                             "--seed", "1", "--script", script, "--files", folder,
                                             "-o", package])
    subprocess.run(["7zz", "a", "-bd", "-bso0", "-mx9", seven, "."], cwd=folder, check=True)
    subprocess.run(["7zz", "a", "-bd", "-bso0", "-mx9", "-m0=lzma2", "-mf=off", plain7, "."],
                   cwd=folder, check=True)
    subprocess.run(["tar", "-cf", tar, "-C", folder, "."], check=True)
    run(["xz", "-9e", "-T1", "-c", tar], out=xz)
    run(["xz", "--x86", "--lzma2=preset=9e", "-T1", "-c", tar], out=xz86)
    for name, path in (("tevo", package), ("7z", seven), ("7z_plain", plain7), ("xz", xz),
                       ("xz_x86", xz86)):
        m[name] = os.path.getsize(path)
    m["load_tevo"] = fastest(runs, [tool, "list", package])
    m["load_xz"] = fastest(runs, ["xz", "-dc", xz])
    m["load_7z"] = fastest(runs, ["7zz", "t", "-bd", "-bso0", seven])
    os.remove(tar)
    return m


def ratio_row(name, m):
    return ("%-18s %9.1f MB %11d  %5.3f  %5.3f  %5.3f  %5.3f   %5.2f  %5.2f  %7.0f MB" %
            (name, m["input"] / 1e6, m["tevo"], m["tevo"] / m["7z"], m["tevo"] / m["7z_plain"],
             m["tevo"] / m["xz"], m["tevo"] / m["xz_x86"], m["load_xz"] / m["load_tevo"],
             m["load_7z"] / m["load_tevo"], m["pack_peak"] / 1e6))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--corpus", default="real-programs")
    ap.add_argument("--only", nargs="*", default=[])
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--cache", default=os.path.join(
        os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "tevo-bench"))
    ap.add_argument("--tevo-build", default=os.path.join(HERE, "..", "build", "builder", "tevo-build"))
    a = ap.parse_args()
    corpus = os.path.join(a.cache, a.corpus)
    if not os.path.isdir(corpus):
        sys.exit("real_programs: no corpus at %s; fetch it with bench/fetch-real-programs %s" %
                 (corpus, a.cache))
    for tool in ("7zz", "xz", "tar", "/usr/bin/time"):
        if not shutil.which(tool):
            sys.exit("real_programs: %s is needed (apt-get install 7zip xz-utils time)" % tool)
    names = sorted(a.only or os.listdir(corpus))
    print("%s, %s; sizes are tEvo's package over each; load: how many times as fast" %
          (corpus, ", ".join(names)))
    print("%-18s %12s %11s  %5s  %5s  %5s  %5s   %5s  %5s  %10s" %
          ("folder", "input", "tEvo bytes", "7z", "7z-nf", "xz", "xzx86", "xz -d", "7z t",
           "pack peak"))
    total = {}
    work = tempfile.mkdtemp(prefix="tevo-real-")
    try:
        for name in names:
            m = measure(a.tevo_build, os.path.join(corpus, name), work, a.runs)
            print(ratio_row(name, m), flush=True)
            for key, value in m.items():
                total[key] = max(total.get(key, 0), value) if key == "pack_peak" else \
                    total.get(key, 0) + value
        if len(names) > 1:
            print(ratio_row("all", total))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
