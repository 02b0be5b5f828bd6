#!/usr/bin/env python3
"""Makes the prefix's "Symbol" font from Wine's own symbol.ttf.

The installer draws the word mark's first letter through the ANSI interfaces
in a font asked for as "Symbol". Windows' Symbol font is symbol-encoded: its
character map (platform 3, encoding 0) holds the letters at U+F020-U+F0FF,
which is where Wine's font mapper looks for the bytes of ANSI text drawn in
a symbol font. Wine's symbol.ttf has the glyphs but maps them only at
U+0020-U+00FF, so ANSI text in it comes out as empty boxes. This writes a
copy whose 'cmap' table is replaced by a symbol-encoded one that sends
U+F020-U+F0FF to the glyphs the original maps at U+0020-U+00FF.

Usage: paint_symbol_font.py SOURCE.ttf OUT.ttf
"""

import os
import struct
import sys


def tables(font):
    count = struct.unpack(">H", font[4:6])[0]
    result = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", font[12 + 16 * i:28 + 16 * i])
        result[tag] = (i, offset, length)
    return result


def unicode_lookup(font, cmap_offset):
    """A function from a code point to a glyph id, from the font's Unicode
    (3,1) or (0,x) format 4 subtable."""
    count = struct.unpack(">H", font[cmap_offset + 2:cmap_offset + 4])[0]
    for i in range(count):
        platform, encoding, sub = struct.unpack(
            ">HHI", font[cmap_offset + 4 + 8 * i:cmap_offset + 12 + 8 * i])
        base = cmap_offset + sub
        if struct.unpack(">H", font[base:base + 2])[0] != 4:
            continue
        if (platform, encoding) != (3, 1) and platform != 0:
            continue
        segments = struct.unpack(">H", font[base + 6:base + 8])[0] // 2
        ends_at = base + 14
        starts_at = ends_at + 2 * segments + 2
        deltas_at = starts_at + 2 * segments
        ranges_at = deltas_at + 2 * segments

        def lookup(code, font=font, segments=segments):
            for s in range(segments):
                end = struct.unpack(">H", font[ends_at + 2 * s:ends_at + 2 * s + 2])[0]
                if code > end:
                    continue
                start = struct.unpack(">H", font[starts_at + 2 * s:starts_at + 2 * s + 2])[0]
                if code < start:
                    return 0
                delta = struct.unpack(">h", font[deltas_at + 2 * s:deltas_at + 2 * s + 2])[0]
                range_at = ranges_at + 2 * s
                range_offset = struct.unpack(">H", font[range_at:range_at + 2])[0]
                if range_offset == 0:
                    return (code + delta) & 0xFFFF
                at = range_at + range_offset + 2 * (code - start)
                glyph = struct.unpack(">H", font[at:at + 2])[0]
                return (glyph + delta) & 0xFFFF if glyph else 0
            return 0
        return lookup
    raise SystemExit("no Unicode format 4 character map in the source font")


def symbol_cmap(glyphs):
    """A 'cmap' table with one (3,0) format 4 subtable: U+F020 + i -> glyphs[i]."""
    first, last = 0xF020, 0xF020 + len(glyphs) - 1
    segments = 2  # the glyph run, then the closing 0xFFFF segment
    search = 2
    while search * 2 <= segments * 2:
        search *= 2
    entry = search.bit_length() - 2
    ends = struct.pack(">HH", last, 0xFFFF)
    starts = struct.pack(">HH", first, 0xFFFF)
    deltas = struct.pack(">hh", 0, 1)
    # The first segment's glyphs follow the idRangeOffset array: 4 bytes on.
    ranges = struct.pack(">HH", 4, 0)
    glyph_array = struct.pack(">%dH" % len(glyphs), *glyphs)
    body = (struct.pack(">HH", segments * 2, search) +
            struct.pack(">HH", entry, segments * 2 - search) +
            ends + b"\0\0" + starts + deltas + ranges + glyph_array)
    subtable = struct.pack(">HHH", 4, 6 + len(body), 0) + body
    return struct.pack(">HH", 0, 1) + struct.pack(">HHI", 3, 0, 12) + subtable


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    source, out = sys.argv[1:]
    if not os.path.exists(source):
        raise SystemExit("%s missing: install fonts-wine (scripts/bootstrap)" % source)
    with open(source, "rb") as f:
        font = bytearray(f.read())
    found = tables(font)
    if b"cmap" not in found:
        raise SystemExit("%s: no 'cmap' table" % source)
    index, cmap_offset, _ = found[b"cmap"]
    lookup = unicode_lookup(bytes(font), cmap_offset)
    table = symbol_cmap([lookup(code) for code in range(0x20, 0x100)])
    font += b"\0" * (-len(font) % 4)
    offset = len(font)
    font += table + b"\0" * (-len(table) % 4)
    record = 12 + 16 * index
    struct.pack_into(">4sIII", font, record, b"cmap", checksum(table), offset, len(table))
    with open(out + ".tmp", "wb") as f:
        f.write(font)
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()
