"""For the tests that run a shipped 32-bit program: they need the 32-bit
Wine loader, which runs here only through qemu-i386 (binfmt_misc), so they
are slow and few, and skipped (exit code 77) when TEVO_NO_QEMU is set, when
qemu-i386 is not registered or when the 32-bit build has not been made."""

import os
import sys

SKIP = 77
BINFMT = "/proc/sys/fs/binfmt_misc/qemu-i386"


def win32_build_dir():
    """The i686 build: the script's first argument (taken off), else
    TEVO_WIN32_BIN, else build-win32 beside this build."""
    build = sys.argv.pop(1) if len(sys.argv) > 1 else os.environ.get("TEVO_WIN32_BIN", "")
    return build or os.path.join(os.path.dirname(os.environ.get("TEVO_WIN_BIN", ".")), "build-win32")


def skip_reason(program):
    """Why PROGRAM of the 32-bit build cannot run here, or None."""
    if os.environ.get("TEVO_NO_QEMU"):
        return "left out on request (TEVO_NO_QEMU)"
    try:
        with open(BINFMT) as f:
            if "enabled" not in f.read():
                return "qemu-i386 is registered with binfmt_misc but disabled"
    except OSError:
        return "qemu-i386 is not registered with binfmt_misc (32-bit Wine cannot run here)"
    if not os.path.exists(program):
        return "no 32-bit program at %s (make the i686 build first)" % program
    return None


def exit_unless_runnable(program):
    reason = skip_reason(program)
    if reason:
        print("SKIPPED: " + reason)
        sys.exit(SKIP)
