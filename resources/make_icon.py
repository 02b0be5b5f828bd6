#!/usr/bin/env python3
"""Writes resources/setup.ico: the installer's 32x32, 16-colour icon.

The picture is a blue box (the installer's gradient background) with a white
lower-case "t" for tEvo and a yellow arrow pointing down into a grey tray:
"install". Drawn from rectangles so the output is the same on every run.

Usage: make_icon.py [OUTPUT]   (default: setup.ico beside this script)
"""
import os
import struct
import sys

SIZE = 32
# The standard 16-colour Windows palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, SILVER, GREY, YELLOW, BLUE, WHITE = 0, 4, 7, 8, 11, 12, 15


def draw():
    """Returns rows (top first) of palette indexes, None where transparent."""
    pixels = [[None] * SIZE for _ in range(SIZE)]

    def fill(x0, y0, x1, y1, colour):  # inclusive bounds
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                pixels[y][x] = colour

    # Box with cut corners: navy frame, blue upper half, navy lower half.
    fill(1, 1, 30, 30, NAVY)
    for x, y in ((1, 1), (30, 1), (1, 30), (30, 30)):
        pixels[y][x] = None
    fill(2, 2, 29, 15, BLUE)
    fill(2, 16, 29, 29, NAVY)
    # The "t": stem, cross bar and foot.
    fill(7, 4, 10, 22, WHITE)
    fill(4, 9, 15, 12, WHITE)
    fill(10, 19, 15, 22, WHITE)
    # Arrow: shaft and head, pointing into the tray.
    fill(21, 4, 24, 14, YELLOW)
    for row in range(5):
        fill(18 + row, 15 + row, 27 - row, 15 + row, YELLOW)
    # Tray with a dark rim.
    fill(17, 23, 28, 27, SILVER)
    fill(17, 27, 28, 27, GREY)
    fill(19, 23, 26, 24, GREY)
    fill(17, 28, 28, 28, BLACK)
    return pixels


def encode(pixels):
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0,
                         SIZE * SIZE // 2 + SIZE * SIZE // 8, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    colour = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bitmaps are stored bottom-up
        for x in range(0, SIZE, 2):
            hi, lo = (row[x] or 0), (row[x + 1] or 0)
            colour.append(hi << 4 | lo)
        bits = 0
        for x in range(SIZE):
            bits = bits << 1 | (row[x] is None)
        mask += struct.pack(">I", bits)
    image = header + palette + bytes(colour) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "setup.ico")
    with open(out, "wb") as f:
        f.write(encode(draw()))


if __name__ == "__main__":
    main()
