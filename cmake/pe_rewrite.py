"""What the post-link steps of the Windows programs share: the PE checksum,
and the command line that rewrites one program in place."""

import sys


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
