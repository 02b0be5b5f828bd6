#!/usr/bin/env python3
"""Drops a program's import lookup tables:

    drop_lookup_tables.py PROGRAM

Each import descriptor names two lists of the functions it imports: the
lookup table, which stays as linked, and the address table, which the
loader overwrites with the functions' addresses. When the lookup table is
absent (its field zero) every Windows loader, and Wine's, reads the names
from the address table instead, as it does for programs of linkers that
never wrote one. cmake/windows-programs.ld puts the lookup tables in a last
section of their own, ".ilt"; this removes that section and clears the
fields that point into it, which makes a program that many bytes smaller
(four or eight for every function it imports). The program is rewritten in
place; one without that section is left as it is.
"""

import struct

from pe_rewrite import find_headers, pe_checksum, rewrite_in_place

SECTION_HEADER_SIZE = 40
IMPORT_DESCRIPTOR_SIZE = 20


def drop(data):
    """Returns the program without its lookup tables, or None when it has none."""
    _, coff, optional, magic = find_headers(data)
    sections, = struct.unpack_from("<H", data, coff + 2)
    optional_size, = struct.unpack_from("<H", data, coff + 16)
    directories = optional + (96 if magic == 0x10B else 112)
    table = optional + optional_size
    headers = [struct.unpack_from("<8sIIII", data, table + i * SECTION_HEADER_SIZE)
               for i in range(sections)]
    name, virtual_size, rva, raw_size, raw = headers[-1]
    if name.rstrip(b"\0") != b".ilt":
        return None
    if raw + raw_size != len(data):
        raise ValueError("the lookup tables are not at the end of the file")

    def offset_of(address):
        for _, size, start, stored, at in headers[:-1]:
            if start <= address < start + max(size, stored):
                return at + address - start
        raise ValueError("import directory outside the sections")

    program = bytearray(data[:raw])
    imports, = struct.unpack_from("<I", data, directories + 8)
    at = offset_of(imports)
    while any(program[at:at + IMPORT_DESCRIPTOR_SIZE]):
        lookup, = struct.unpack_from("<I", program, at)
        if not rva <= lookup < rva + virtual_size:
            raise ValueError("a lookup table outside its section")
        struct.pack_into("<I", program, at, 0)
        at += IMPORT_DESCRIPTOR_SIZE
    struct.pack_into("<H", program, coff + 2, sections - 1)
    header = table + (sections - 1) * SECTION_HEADER_SIZE
    program[header:header + SECTION_HEADER_SIZE] = bytes(SECTION_HEADER_SIZE)
    initialized, = struct.unpack_from("<I", program, optional + 8)
    struct.pack_into("<I", program, optional + 8, initialized - raw_size)
    struct.pack_into("<I", program, optional + 56, rva)  # the image now ends where it began
    field = optional + 64
    struct.pack_into("<I", program, field, pe_checksum(program, field))
    return bytes(program)


if __name__ == "__main__":
    rewrite_in_place(drop, __doc__)
