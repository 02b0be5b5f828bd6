#!/usr/bin/env python3
"""Embeds packages into a real mingw-built program with the host tevo-build
and checks the result two ways: an independent reading of the PE file here
(checksum, layout, resource tree, package bytes, the probe's own resources),
and, with --wine, by running the program, which looks the package up the way
the installer does and reports its size and FNV-1a hash.

Usage: embed_test.py PROBE.exe OBJDUMP [--wine]
Environment: TEVO_BUILD (host tevo-build), WINE64 and WINEPREFIX for --wine.
"""

import os
import random
import struct
import subprocess
import sys
import tempfile

from wineharness import WINE64

TEVO_BUILD = os.environ["TEVO_BUILD"]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def fnv1a(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def package_bytes(size, seed):
    rng = random.Random(seed)
    return b"tEvo" + bytes(rng.getrandbits(8) for _ in range(size - 4))


class PE:
    """Just enough of a PE reader to check the builder's output independently."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        assert data[pe:pe + 4] == b"PE\0\0", "PE signature"
        count, = struct.unpack_from("<H", data, pe + 6)
        opt_size, = struct.unpack_from("<H", data, pe + 20)
        opt = pe + 24
        self.magic, = struct.unpack_from("<H", data, opt)
        self.section_alignment, self.file_alignment = struct.unpack_from("<II", data, opt + 32)
        self.size_of_image, _, self.checksum = struct.unpack_from("<III", data, opt + 56)
        self.checksum_offset = opt + 64
        dirs = opt + (112 if self.magic == 0x20B else 96)
        self.resource_rva, self.resource_size = struct.unpack_from("<II", data, dirs + 16)
        self.sections = []
        for i in range(count):
            h = opt + opt_size + 40 * i
            name = data[h:h + 8].rstrip(b"\0").decode()
            vsize, va, rsize, rptr = struct.unpack_from("<IIII", data, h + 8)
            self.sections.append((name, va, vsize, rptr, rsize))

    def computed_checksum(self):
        d = bytearray(self.data)
        d[self.checksum_offset:self.checksum_offset + 4] = b"\0\0\0\0"
        if len(d) % 2:
            d.append(0)
        total = 0
        for (w,) in struct.iter_unpack("<H", bytes(d)):
            total += w
            total = (total & 0xFFFF) + (total >> 16)
        return ((total & 0xFFFF) + (total >> 16)) + len(self.data)

    def at_rva(self, rva, size):
        for _, va, vsize, rptr, rsize in self.sections:
            if va <= rva and rva + size <= va + max(vsize, rsize):
                return self.data[rptr + rva - va:rptr + rva - va + size]
        raise ValueError("rva %x outside the sections" % rva)

    def resources(self):
        """{(type, name, language): bytes}; names as str, ids as int."""
        base = self.resource_rva
        out = {}

        def key(field):
            if field & 0x80000000:
                off = field & 0x7FFFFFFF
                n, = struct.unpack("<H", self.at_rva(base + off, 2))
                return self.at_rva(base + off + 2, 2 * n).decode("utf-16-le")
            return field

        def walk(off, path):
            hdr = self.at_rva(base + off, 16)
            named, ids = struct.unpack_from("<HH", hdr, 12)
            entries = self.at_rva(base + off + 16, 8 * (named + ids))
            keys = []
            for i in range(named + ids):
                name_field, target = struct.unpack_from("<II", entries, 8 * i)
                k = key(name_field)
                keys.append(k)
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, path + [k])
                else:
                    rva, size = struct.unpack("<II", self.at_rva(base + target, 8))
                    out[tuple(path + [k])] = self.at_rva(rva, size)
            names = [k for k in keys if isinstance(k, str)]
            ids_ = [k for k in keys if isinstance(k, int)]
            check(keys == names + ids_ and names == sorted(names, key=str.upper) and ids_ == sorted(ids_),
                  "directory %s sorted the way the loader searches it" % (path or "root"))

        walk(0, [])
        return out


def check_image(path, expected_package, label):
    data = open(path, "rb").read()
    pe = PE(data)
    check(pe.checksum == pe.computed_checksum(), label + ": checksum is right")
    last = max(s[1] + max(s[2], s[4]) for s in pe.sections)
    align = pe.section_alignment
    check(pe.size_of_image == (last + align - 1) // align * align, label + ": SizeOfImage covers the sections")
    for a, b in zip(pe.sections, pe.sections[1:]):
        check(b[1] == (a[1] + max(a[2], a[4]) + align - 1) // align * align,
              label + ": %s follows %s in memory" % (b[0], a[0]))
    rsrc = [s for s in pe.sections if s[0] == ".rsrc"]
    check(len(rsrc) == 1 and rsrc[0][1] == pe.resource_rva, label + ": one .rsrc section, the one in use")
    res = pe.resources()
    packages = {k: v for k, v in res.items() if isinstance(k[0], str) and k[0].upper() == "BIN" and k[1] == 101}
    check(list(packages) in ([("BIN", 101, 1033)], [("bin", 101, 1033)]), label + ": exactly one package, language 1033")
    check(list(packages.values()) == [expected_package], label + ": package bytes")
    kinds = {k[0] for k in res}
    check({3, 5, 6, 14, 16, "PROBE"} <= kinds, label + ": icon, dialog, strings, icon group, version, named type kept")


def run_probe(exe):
    env = dict(os.environ, WINEDEBUG="-all")
    p = subprocess.run([WINE64, exe], capture_output=True, env=env, timeout=120)
    return p.returncode, p.stdout.decode(errors="replace").strip()


def check_run(exe, package, label):
    code, out = run_probe(exe)
    expected = "package=%d fnv=%08x icon=ok dialog=ok string=ok version=ok named=ok" % (len(package), fnv1a(package))
    check(code == 0 and out == expected, "%s: runs and finds its package (%s)" % (label, out))


def embed(stub, package_path, out):
    # The probe is no tEvo installer and the packages are random bytes: only
    # the PE editing is under test here.
    p = subprocess.run([TEVO_BUILD, "embed", "--unchecked", "--stub", stub, package_path, "-o", out],
                       capture_output=True)
    check(p.returncode == 0, "tevo-build embed %s -> %s %s" % (os.path.basename(stub), os.path.basename(out),
                                                             p.stderr.decode(errors="replace").strip()))


def main():
    probe, objdump = sys.argv[1], sys.argv[2]
    wine = "--wine" in sys.argv[3:]
    with tempfile.TemporaryDirectory() as tmp:
        first, second = package_bytes(100 * 1024, 1), package_bytes(60 * 1024 + 3, 2)
        for name, data in (("first.pkg", first), ("second.pkg", second)):
            open(os.path.join(tmp, name), "wb").write(data)
        once, twice = os.path.join(tmp, "once.exe"), os.path.join(tmp, "twice.exe")
        if wine:
            check_run(probe, b"old package", "the probe as built")
        embed(probe, os.path.join(tmp, "first.pkg"), once)
        embed(once, os.path.join(tmp, "second.pkg"), twice)
        for exe, package, label in ((once, first, "embedded once"), (twice, second, "embedded again")):
            check_image(exe, package, label)
            dump = subprocess.run([objdump, "-x", exe], capture_output=True, text=True)
            check(dump.returncode == 0 and "Resource Directory [.rsrc]" in dump.stdout,
                  label + ": objdump reads the image and finds the resources")
            if wine:
                check_run(exe, package, label)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
