#!/usr/bin/env python3
"""Checks the resources compiled into the installer stub against the
templates the installer's code and users rely on: the three dialog templates
(ids, captions, sizes, styles, control ids, texts, order, font), the icon,
language 1033 throughout, and no package in the bare stub.

Usage: shell_resources.py STUB   (reads the PE file itself; no Wine needed)"""

import struct
import sys

from setup_names import COMPLETE, DIRECTORY, LICENSE

LANG_EN_US = 1033
RT_ICON, RT_DIALOG, RT_GROUP_ICON = 3, 5, 14
CLASS_ATOMS = {0x80: "BUTTON", 0x81: "EDIT", 0x82: "STATIC"}

# (id, caption, (x, y, cx, cy), style, controls); each control is
# (id, class, text, (x, y, cx, cy), style), in template (= tab) order.
DIALOGS = [
    (103, LICENSE, (0, 0, 317, 157), 0x80C000C0, [
        (1, "BUTTON", "&Yes", (205, 135, 50, 14), 0x50010001),
        (2, "BUTTON", "&No", (260, 135, 50, 14), 0x50010000),
        (1000, "EDIT", "", (5, 5, 305, 120), 0x50A108C4),
    ]),
    (104, DIRECTORY, (0, 0, 232, 71), 0x80C800C0, [
        (1, "BUTTON", "OK", (120, 50, 50, 14), 0x50010001),
        (2, "BUTTON", "Cancel", (175, 50, 50, 14), 0x50010000),
        (0xFFFF, "STATIC", "Please enter the directory to install into:", (5, 5, 130, 10), 0x50020000),
        (1000, "EDIT", "", (5, 20, 220, 15), 0x50810080),
    ]),
    (105, COMPLETE, (0, 0, 186, 71), 0x80C800C0, [
        (1, "BUTTON", "OK", (130, 55, 50, 14), 0x50010001),
        (0xFFFF, "STATIC", "Installation is complete. You can find the application's "
                           "shortcut under \"tEvo\".", (5, 5, 175, 20), 0x50020000),
        (1002, "BUTTON", "&Run the application now", (5, 35, 175, 15), 0x50010003),
    ]),
]


class Reader:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def u16(self):
        (v,) = struct.unpack_from("<H", self.data, self.pos)
        self.pos += 2
        return v

    def u32(self):
        (v,) = struct.unpack_from("<I", self.data, self.pos)
        self.pos += 4
        return v

    def shorts(self, n):
        v = struct.unpack_from("<%dh" % n, self.data, self.pos)
        self.pos += 2 * n
        return v

    def text(self):
        end = self.pos
        while self.data[end:end + 2] != b"\0\0":
            end += 2
        s = self.data[self.pos:end].decode("utf-16-le")
        self.pos = end + 2
        return s

    def name(self):
        """A name-or-ordinal field: an int for an ordinal, else a string."""
        if self.data[self.pos:self.pos + 2] == b"\xff\xff":
            self.pos += 2
            return self.u16()
        return self.text()

    def align(self):
        self.pos = (self.pos + 3) & ~3


def read_pe_resources(path):
    """Every resource of a PE file as (type, name, language, data); type and
    name are ints for ordinals, strings otherwise."""
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<HxxxxxxxxxxxxH", data, pe + 6)
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (96 if magic == 0x10B else 112)
    rsrc_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = pe + 24 + optional_size
    for i in range(sections):
        _, vsize, vaddr, rawsize, rawptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if vaddr <= rsrc_rva < vaddr + max(vsize, rawsize):
            base = rawptr + rsrc_rva - vaddr
            delta = vaddr - rawptr
            break
    else:
        return []

    def entries(offset):
        named, ids = struct.unpack_from("<HH", data, base + offset + 12)
        for i in range(named + ids):
            key, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            if key & 0x80000000:
                at = base + (key & 0x7FFFFFFF)
                length = struct.unpack_from("<H", data, at)[0]
                key = data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            yield key, target

    result = []
    for rtype, names in entries(0):
        for name, languages in entries(names & 0x7FFFFFFF):
            for language, leaf in entries(languages & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                result.append((rtype, name, language, data[rva - delta:rva - delta + size]))
    return result


def parse_dialog(data):
    r = Reader(data)
    style, exstyle, count = r.u32(), r.u32(), r.u16()
    rect = r.shorts(4)
    menu, cls, caption = r.name(), r.name(), r.text()
    font = (r.u16(), r.text()) if style & 0x40 else None
    controls = []
    for _ in range(count):
        r.align()
        c_style, c_exstyle = r.u32(), r.u32()
        c_rect = r.shorts(4)
        c_id = r.u16()
        c_class = r.name()
        c_class = CLASS_ATOMS.get(c_class, c_class) if isinstance(c_class, int) else c_class.upper()
        c_text = r.name()
        extra = r.u16()
        r.pos += extra
        controls.append((c_id, c_class, c_text, tuple(c_rect), c_style, c_exstyle))
    return dict(style=style, exstyle=exstyle, rect=tuple(rect), menu=menu, cls=cls,
                caption=caption, font=font, controls=controls)


def check_all(entries):
    errors = []

    def expect(actual, expected, what):
        if actual != expected:
            errors.append("%s: expected %r, got %r" % (what, expected, actual))

    for rtype, name, language, _ in entries:
        expect(language, LANG_EN_US, "language of resource %r/%r" % (rtype, name))
    found = {(t, n): d for t, n, _, d in entries}
    expect(any(isinstance(t, str) and t.upper() == "BIN" for t, _, _, _ in entries), False,
           "the bare stub holds no package")

    for dialog_id, caption, rect, style, controls in DIALOGS:
        what = "dialog %d" % dialog_id
        if (RT_DIALOG, dialog_id) not in found:
            errors.append(what + " missing")
            continue
        d = parse_dialog(found[(RT_DIALOG, dialog_id)])
        expect(d["style"], style, what + " style")
        expect(d["exstyle"], 0, what + " extended style")
        expect(d["rect"], rect, what + " position and size")
        expect((d["menu"], d["cls"]), ("", ""), what + " menu and class")
        expect(d["caption"], caption, what + " caption")
        expect(d["font"], (8, "MS Sans Serif"), what + " font")
        expect(len(d["controls"]), len(controls), what + " control count")
        for actual, (c_id, c_class, c_text, c_rect, c_style) in zip(d["controls"], controls):
            expect(actual, (c_id, c_class, c_text, c_rect, c_style, 0),
                   "%s control %d" % (what, c_id))

    group = found.get((RT_GROUP_ICON, 102))
    if group is None:
        errors.append("icon group 102 missing")
    else:
        reserved, kind, count = struct.unpack_from("<HHH", group)
        expect((reserved, kind, count), (0, 1, 1), "icon group header: one image")
        width, height, colours, _, planes, bits, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6)
        expect((width, height, colours, bits), (32, 32, 16, 4), "icon image: 32x32, 16 colours")
        image = found.get((RT_ICON, icon_id))
        expect(image is not None and len(image) == 40 + 64 + 512 + 128, True, "icon image data")
    return errors


def main():
    errors = check_all(read_pe_resources(sys.argv[1]))
    for e in errors:
        print("FAIL", e)
    print("%d passed, %d failed" % (0 if errors else 1, 1 if errors else 0))
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
