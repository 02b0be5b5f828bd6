#!/usr/bin/env python3
"""Writes a copy of a package with its last bytes cut off, so that its tree
cannot load in full. Usage: shell_cut_package.py IN OUT"""
import sys

with open(sys.argv[1], "rb") as f:
    data = f.read()
with open(sys.argv[2], "wb") as f:
    f.write(data[:len(data) - 5])
