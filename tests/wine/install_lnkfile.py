"""A reader of the Shell Link (.lnk) binary format, enough to check what a
shortcut stores: the header's flags, the target path from LinkInfo when
present, and the StringData texts. A text the link does not hold is None,
so "no arguments" and "empty arguments" stay apart."""

import struct

HAS_ID_LIST = 0x01
HAS_LINK_INFO = 0x02
HAS_NAME = 0x04
HAS_RELATIVE_PATH = 0x08
HAS_WORKING_DIR = 0x10
HAS_ARGUMENTS = 0x20
HAS_ICON_LOCATION = 0x40
IS_UNICODE = 0x80

LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")


class Link:
    def __init__(self):
        self.flags = 0
        self.target = None
        self.description = None
        self.relative_path = None
        self.working_dir = None
        self.arguments = None
        self.icon_location = None


def _zero_terminated(data, offset):
    end = data.index(b"\0", offset)
    return data[offset:end].decode("latin-1")


def parse(data):
    link = Link()
    header_size, = struct.unpack_from("<I", data, 0)
    if header_size != 0x4C or data[4:20] != LINK_CLSID:
        raise ValueError("not a shell link")
    link.flags, = struct.unpack_from("<I", data, 20)
    pos = header_size
    if link.flags & HAS_ID_LIST:
        id_list_size, = struct.unpack_from("<H", data, pos)
        pos += 2 + id_list_size
    if link.flags & HAS_LINK_INFO:
        info_size, _, info_flags, _, base_offset, _, suffix_offset = struct.unpack_from("<7I", data, pos)
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            link.target = _zero_terminated(data, pos + base_offset) + _zero_terminated(data, pos + suffix_offset)
        pos += info_size
    unicode = bool(link.flags & IS_UNICODE)
    for flag, field in ((HAS_NAME, "description"), (HAS_RELATIVE_PATH, "relative_path"),
                        (HAS_WORKING_DIR, "working_dir"), (HAS_ARGUMENTS, "arguments"),
                        (HAS_ICON_LOCATION, "icon_location")):
        if not link.flags & flag:
            continue
        count, = struct.unpack_from("<H", data, pos)
        pos += 2
        size = count * 2 if unicode else count
        raw = data[pos:pos + size]
        pos += size
        text = raw.decode("utf-16-le") if unicode else raw.decode("latin-1")
        # Wine counts and stores the terminator too; the format has none.
        setattr(link, field, text[:-1] if text.endswith("\0") else text)
    return link
