#!/usr/bin/env python3
"""A real program from the benchmark's held-out corpus, where this machine
has fetched it (bench/fetch-real-programs): a setup of the 64-bit ffmpeg.exe
(64 MB, built with MinGW), whose code goes through the x64 code filter,
installs it byte for byte, and the installed program runs. Skipped (exit
code 77) without the corpus: the tests need no network."""

import hashlib
import os
import sys

from wineharness import check, check_equal, main
import install_common as ic
import setup_deploy as deploy

SKIP = 77
CACHE = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                     "tevo-bench", "held-out", "ffmpeg-x64", "package", "ffmpeg.exe")


def test_real_program_installs_and_runs(s):
    with open(CACHE, "rb") as f:
        program = f.read()
    setup = deploy.make_setup(s, "corpus", deploy.SCRIPT, [("bin\\ffmpeg.exe", program)])
    check_equal(deploy.run_quiet(s, setup, "/S", timeout=300), 0, "exit code of /S")
    installed = deploy.PROPOSED + "\\bin\\ffmpeg.exe"
    check(hashlib.sha256(ic.read(s, installed)).digest() == hashlib.sha256(program).digest(),
          "ffmpeg.exe is installed byte for byte")
    code, out = s.run(installed, "-version", timeout=120)
    check_equal(code, 0, "exit code of the installed ffmpeg -version")
    check(out.startswith("ffmpeg version"), "the installed ffmpeg says its version: %r" % out[:200])


if __name__ == "__main__":
    if not os.path.exists(CACHE):
        print("SKIPPED: no corpus at %s (bench/fetch-real-programs fetches it)" % CACHE)
        sys.exit(SKIP)
    main(test_real_program_installs_and_runs)
