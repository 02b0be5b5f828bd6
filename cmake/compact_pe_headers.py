#!/usr/bin/env python3
"""Moves a program's PE headers over its DOS stub:

    compact_pe_headers.py PROGRAM

ld always writes a 64-byte DOS program between the DOS header and the PE
header. With four sections, that stub is what pushes the headers past 512
bytes, so every program would carry a second, empty 512-byte header block.
Without the stub (the PE header right after the DOS header, which every
Windows loader accepts) the headers fit in one block, and the sections move
down by one block. Room for one more section header stays, which
tevo-build embed needs. The program is rewritten in place; a program whose
headers would not shrink is left as it is. Refuses programs that hold file
offsets this does not fix: a symbol table, a certificate or debug data.
"""

import struct

from pe_rewrite import find_headers, pe_checksum, rewrite_in_place

DOS_HEADER_SIZE = 64
SECTION_HEADER_SIZE = 40


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def compact(data):
    """Returns the program with the stub removed, or None when nothing shrinks."""
    pe, coff, optional, magic = find_headers(data)
    sections, = struct.unpack_from("<H", data, coff + 2)
    symbols, = struct.unpack_from("<I", data, coff + 8)
    optional_size, = struct.unpack_from("<H", data, coff + 16)
    file_alignment, = struct.unpack_from("<I", data, optional + 36)
    headers_size, = struct.unpack_from("<I", data, optional + 60)
    directories = optional + (96 if magic == 0x10B else 112)
    certificate = struct.unpack_from("<II", data, directories + 4 * 8)
    debug = struct.unpack_from("<II", data, directories + 6 * 8)
    if symbols or certificate[1] or debug[1]:
        raise ValueError("holds a symbol table, a certificate or debug data")

    pe_headers = data[pe:optional + optional_size + sections * SECTION_HEADER_SIZE]
    # tevo-build embed adds a section header when the resources are not the
    # last section: the compacted headers keep room for it.
    new_headers_size = align(DOS_HEADER_SIZE + len(pe_headers) + SECTION_HEADER_SIZE,
                             file_alignment)
    shift = headers_size - new_headers_size
    if pe == DOS_HEADER_SIZE or shift <= 0:
        return None
    if any(data[pe + len(pe_headers):headers_size]):
        raise ValueError("data after the section headers")

    dos = bytearray(data[:DOS_HEADER_SIZE])
    struct.pack_into("<I", dos, 0x3C, DOS_HEADER_SIZE)
    headers = bytearray(dos + pe_headers)
    moved = DOS_HEADER_SIZE - pe
    struct.pack_into("<I", headers, optional + moved + 60, new_headers_size)
    table = optional + moved + optional_size
    for index in range(sections):
        field = table + index * SECTION_HEADER_SIZE + 20
        raw, = struct.unpack_from("<I", headers, field)
        if raw:
            struct.pack_into("<I", headers, field, raw - shift)
    headers += bytes(new_headers_size - len(headers))
    program = bytearray(headers + data[headers_size:])
    field = optional + moved + 64
    struct.pack_into("<I", program, field, pe_checksum(program, field))
    return bytes(program)


if __name__ == "__main__":
    rewrite_in_place(compact, __doc__)
