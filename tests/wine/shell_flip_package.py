#!/usr/bin/env python3
"""Writes a copy of a package with one bit of its checksum flipped: the tree
still loads, but what it holds no longer matches. Usage: shell_flip_package.py IN OUT"""
import sys

# Header (8) + root head, no data, child count (20) + checksum node head (16)
# + the algorithm word (4): the checksum itself. Scrambling is an XOR, so a
# flipped stored bit is a flipped plain bit.
CHECKSUM_AT = 8 + 20 + 16 + 4

with open(sys.argv[1], "rb") as f:
    data = bytearray(f.read())
data[CHECKSUM_AT] ^= 0x01
with open(sys.argv[2], "wb") as f:
    f.write(data)
