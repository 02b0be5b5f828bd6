#!/usr/bin/env python3
"""Pack's peak memory on a large folder of varied content, against the package's
size plus 1 GiB (the bound the windowed blocks keep for any input).

Generates the folder once into a cache outside the repository (default
~/.cache/tevo-bench/pack-memory-<GB>gb): program-like code, text, incompressible
bytes, runs of one value, and near copies of earlier files placed further back
than any window. Where the real-programs corpus is fetched
(bench/fetch-real-programs), its programs lend their bytes to the code part.
Then packs it at the default settings with /usr/bin/time and prints the peak
resident memory, the package's size, the bound and the time.
"""
import argparse
import os
import random
import subprocess
import sys
import time

MB = 1 << 20
WORDS = ("the of and to in is for on that with as by this be are from at or an it "
         "install setup file folder program window version user licence data value "
         "error path registry shortcut start menu uninstall log system memory").split()


def text_bytes(rng, n):
    out, size = [], 0
    while size < n:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14))) + "\n"
        out.append(line)
        size += len(line)
    return "".join(out).encode()[:n]


def program_pool(corpus):
    """The bytes of the corpus's programs, when it is there."""
    pool = []
    for dirpath, _, names in os.walk(corpus):
        for name in sorted(names):
            if name.lower().endswith((".exe", ".dll", ".node")):
                with open(os.path.join(dirpath, name), "rb") as f:
                    pool.append(f.read())
    return pool


def code_bytes(rng, n, pool):
    if pool:
        source = rng.choice(pool)
        start = rng.randrange(max(1, len(source) - n))
        piece = bytearray(source[start:start + n])
        while len(piece) < n:
            piece += source[:n - len(piece)]
        # A build of its own: a byte changed every few kilobytes.
        for at in range(rng.randrange(4096), n, 4096):
            piece[at] = rng.randrange(256)
        return bytes(piece)
    # Calls (E8 + a near target) between pseudo-instructions.
    out = bytearray()
    while len(out) < n:
        out += bytes([0xE8]) + rng.randrange(-4096, 4096).to_bytes(4, "little", signed=True)
        out += rng.randbytes(rng.randint(2, 9))
    return bytes(out[:n])


def generate(folder, total, corpus):
    rng = random.Random(2026)
    pool = program_pool(corpus) if corpus and os.path.isdir(corpus) else []
    os.makedirs(folder + ".part", exist_ok=True)
    written, index, kept = 0, 0, []
    while written < total:
        size = min(total - written, rng.choice([64 << 10, 1 * MB, 8 * MB, 40 * MB, 120 * MB]))
        kind = rng.random()
        if kind < 0.35:
            data = code_bytes(rng, size, pool)
        elif kind < 0.65:
            data = text_bytes(rng, size)
        elif kind < 0.75:
            data = rng.randbytes(size)
        elif kind < 0.85:
            data = bytes([rng.randrange(256)]) * size
        elif kept:
            # A near copy of a file written long before.
            data = bytearray(kept[0])
            for at in range(0, len(data), 65536):
                data[at] ^= 1
            data = bytes(data)
        else:
            data = text_bytes(rng, size)
        if len(kept) < 4 and len(data) > MB:
            kept.append(data)
        sub = os.path.join(folder + ".part", "part%02d" % (index % 16))
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, "file%04d.bin" % index), "wb") as f:
            f.write(data)
        written += len(data)
        index += 1
    os.rename(folder + ".part", folder)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--tevo-build", required=True, help="the tevo-build to measure")
    ap.add_argument("--gb", type=float, default=2.0, help="the folder's size in GB (default 2)")
    ap.add_argument("--cache", default=os.path.join(
        os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "tevo-bench"))
    ap.add_argument("--work", default="/tmp/tevo-pack-memory")
    args = ap.parse_args()
    folder = os.path.join(args.cache, "pack-memory-%ggb" % args.gb)
    if not os.path.isdir(folder):
        print("generating %s ..." % folder, flush=True)
        generate(folder, int(args.gb * 1e9), os.path.join(args.cache, "real-programs"))
    os.makedirs(args.work, exist_ok=True)
    script = os.path.join(args.work, "script.txt")
    with open(script, "w") as f:
        f.write("appname=Pack memory\n")
    package = os.path.join(args.work, "package.pkg")
    begun = time.time()
    timed = subprocess.run(
        ["/usr/bin/time", "-f", "%M", args.tevo_build, "pack", "-q", "--script", script,
         "--files", folder, "--no-license", "--no-uninstaller", "--seed", "1", "-o", package],
        stderr=subprocess.PIPE, text=True)
    seconds = time.time() - begun
    if timed.returncode != 0:
        sys.exit("pack failed: " + timed.stderr)
    peak = int(timed.stderr.strip().splitlines()[-1]) * 1024
    size = os.path.getsize(package)
    folder_size = sum(os.path.getsize(os.path.join(d, n))
                      for d, _, names in os.walk(folder) for n in names)
    bound = size + (1 << 30)
    print("| folder | package | pack peak RSS | package + 1 GiB | peak / bound | time |")
    print("|---|---|---|---|---|---|")
    print("| %.2f GB | %.1f MB | %.0f MB | %.0f MB | %.2f | %.0f s |" % (
        folder_size / 1e9, size / 1e6, peak / 1e6, bound / 1e6, peak / bound, seconds))
    os.remove(package)


if __name__ == "__main__":
    main()
