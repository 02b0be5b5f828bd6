"""What the post-link steps of the Windows programs share: finding the
headers, the PE checksum, and the command line that rewrites one program
in place."""

import struct
import sys


def find_headers(data):
    """(PE signature, COFF header, optional header, its magic) offsets and
    value; ValueError for a file that is no PE program."""
    if data[:2] != b"MZ":
        raise ValueError("not a program: no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE program")
    coff = pe + 4
    optional = coff + 20
    magic, = struct.unpack_from("<H", data, optional)
    if magic not in (0x10B, 0x20B):
        raise ValueError("unknown optional header 0x%x" % magic)
    return pe, coff, optional, magic


def pe_checksum(data, field):
    """The optional header's checksum of the whole file, its own field as zero."""
    total = 0
    padded = data + bytes(len(data) % 2)
    for offset in range(0, len(padded), 2):
        if offset in (field, field + 2):
            continue
        total += padded[offset] | padded[offset + 1] << 8
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16) + len(data)) & 0xFFFFFFFF


def rewrite_in_place(transform, usage):
    """Runs `transform` (bytes -> new bytes, or None for no change, or
    ValueError) over the program named on the command line."""
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(usage.strip())
        sys.exit(0 if len(sys.argv) == 2 else 2)
    path = sys.argv[1]
    with open(path, "rb") as program:
        data = program.read()
    try:
        changed = transform(data)
    except ValueError as error:
        print("%s: %s" % (path, error), file=sys.stderr)
        sys.exit(1)
    if changed is not None:
        with open(path, "wb") as program:
            program.write(changed)
