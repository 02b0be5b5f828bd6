#!/usr/bin/env python3
"""Writes the committed seed corpus of the fuzz targets (corpus/<target>/).

Run from anywhere; it rewrites only the files it names. The inputs are small
and hand-made: the worked example of the block format, a few blocks that
touch every item kind, small valid packages (scrambled, and as plain node
streams, which the package_load target wraps and scrambles itself), and a
few setup scripts.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# --- coded blocks -----------------------------------------------------------

class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, width):
        self.bits += [(value >> i) & 1 for i in range(width)]

    def bytes(self, minimum=33):
        out = bytearray((len(self.bits) + 7) // 8)
        for i, b in enumerate(self.bits):
            out[i // 8] |= b << (i % 8)
        while len(out) < minimum:
            out.append(0)
        return bytes(out)


def block(alphabet, items):
    """items: ('lit', text) | ('sym', [symbols]) | ('match', L, d) | ('end',)"""
    alphabet = sorted(set(alphabet))
    bits = Bits()
    presence = bytearray(32)
    for v in alphabet:
        presence[v >> 3] |= 1 << (v & 7)
    for b in presence:
        bits.put(b, 8)
    width = len(alphabet).bit_length()
    for item in items:
        if item[0] in ("lit", "sym"):
            symbols = [alphabet.index(c) for c in item[1]] if item[0] == "lit" else item[1]
            bits.put(1, 1)
            bits.put(len(symbols), 6)
            for s in symbols:
                bits.put(s, width)
        elif item[0] == "match":
            bits.put(0, 1)
            bits.put(item[1] - 4, 4)
            bits.put(item[2], 15)
        else:
            bits.put(1, 1)
            bits.put(0, 6)
    return bits.bytes()


WORKED = bytes(8) + b"\x1e" + bytes(23) + bytes.fromhex("094403040084000800")
assert WORKED == block(b"ABCD", [("lit", b"ABCD"), ("match", 4, 4), ("match", 8, 8), ("end",)])

TEXT = b"the installer of the package and the installer"
BLOCKS = {
    "worked_example": WORKED,
    "empty": bytes(32) + b"\x01",
    "plain_32": bytes(range(32)),
    "text": block(TEXT, [("lit", TEXT[:40]), ("match", 19, 36), ("match", 4, 4), ("end",)]),
    "one_value": block(b"z", [("sym", [0] * 63), ("sym", [0] * 63), ("end",)]),
    "all_values": block(bytes(range(256)), [("sym", list(range(63))), ("sym", list(range(255, 192, -1))),
                                            ("match", 19, 100), ("end",)]),
    "bad_symbol": block(b"ABC", [("sym", [0, 1, 3]), ("end",)]),
    "bad_distance": block(b"AB", [("lit", b"ABAB"), ("match", 4, 5), ("end",)]),
}
for name, data in BLOCKS.items():
    write("unpack_block", name, data)


# --- second-format blocks ---------------------------------------------------------
# The worked example of the second format: one rANS-coded chunk, four literals
# and a match at repeat distance 3, expanding to tEvotEvotEvotEvo.
SOLID_CHUNKS = bytes.fromhex("01100000000c000000") + bytes.fromhex("771f820197a012008da1e4b5")
SOLID_WORKED = bytes(32) + b"tEv2" + bytes([2]) + struct.pack("<I", 16) + SOLID_CHUNKS
assert len(SOLID_WORKED) == 62
# The code filter's worked example: two calls to 0x10, filtered, in a raw
# chunk behind a version-3 head with one code range (x86 code, 0 to 18).
FILTERED = bytes.fromhex("e810000000") + b"pad.." + bytes.fromhex("e810000000") + b"end"
FILTER_HEAD = bytes([1, 1]) + struct.pack("<II", 0, len(FILTERED))
FILTERED_CHUNKS = bytes([0]) + struct.pack("<II", len(FILTERED), len(FILTERED)) + FILTERED
SOLID_FILTERED = (bytes(32) + b"tEv2" + bytes([3]) + struct.pack("<I", len(FILTERED)) +
                  FILTER_HEAD + FILTERED_CHUNKS)
# The unpack_solid check's random-stream mode: mode, bytes of earlier nodes,
# those bytes, the size (2 bytes), then the chunks behind the head it adds
# (with the mode's top bit, a version-3 head, and the filter's head first;
# with the next bit too, a version-4 head: the window's bits, then the filter).
SOLID_SEEDS = {
    "worked_example": bytes([0, 0]) + struct.pack("<H", 16) + SOLID_CHUNKS,
    "worked_example_after_history": bytes([2, 8]) + b"earlier!" + struct.pack("<H", 16) + SOLID_CHUNKS,
    "filtered_example": bytes([0x80, 0]) + struct.pack("<H", len(FILTERED)) + FILTER_HEAD +
                        FILTERED_CHUNKS,
    "windowed_example": bytes([0xC0, 0]) + struct.pack("<H", len(FILTERED)) + bytes([16]) +
                        FILTER_HEAD + FILTERED_CHUNKS,
}
for name, data in SOLID_SEEDS.items():
    write("unpack_solid", name, data)


# --- packages -----------------------------------------------------------------

A, B, C = 0x5D21E6F3, 0x6E0C4A17, 0x2F95D0C4


def keystream_table(seed):
    s, words = seed, []
    for _ in range(4096):
        s = ((s ^ A) * (s ^ B) + (s ^ C)) & 0xFFFFFFFF
        words.append(s)
    return words


def scramble(stream, seed):
    words = keystream_table(seed)
    out = bytearray(b"tEvo" + struct.pack("<I", seed) + stream)
    for j in range(8, len(out)):
        w = j // 4
        out[j] ^= (words[(w * w) % 4096] >> (8 * (j % 4))) & 0xFF
    return bytes(out)


def node(key, data=b"", children=(), flags=0):
    out = struct.pack("<IIII", len(data), key, 0, flags) + data + struct.pack("<I", len(children))
    for c in children:
        out += c
    return out


SCRIPT = b"appname=Demo\r\ntitle=tEvo Demo\r\nicon=demo.exe,Demo\r\ndel=demo.log\r\n"
TREES = {
    "typical": node(0, children=[
        node(1, SCRIPT),
        node(3, b"Licence text."),
        node(2, b"MZ" + bytes(30)),
        node(100, b"hello\r\n", [node(100, b"readme.txt\0")]),
        node(100, WORKED, [node(100, b"data\\abcd.bin\0")], flags=1),
    ]),
    "empty_root": node(0),
    "deep": node(1, children=[node(2, children=[node(3, children=[node(4, b"leaf")])])]),
    "compressed_small": node(0, children=[node(100, b"tiny", [node(100, b"t\0")], flags=3)]),
    "solid": node(0, children=[
        node(1, SCRIPT),
        node(100, SOLID_WORKED, [node(100, b"tevo.txt\0")], flags=1),
    ]),
    # A Unicode package: the checksum node names UTF-8 (and no checksum);
    # its names must be UTF-8, as the second one's is not.
    "unicode": node(0, children=[
        node(4, struct.pack("<II", 65001 << 16, 0)),
        node(1, "appname=\u0141\u00f3d\u017a\r\n".encode()),
        node(100, b"x", [node(100, "\u65e5\u672c\\\U0001d11e.txt\0".encode())]),
    ]),
    "unicode_bad_name": node(0, children=[
        node(4, struct.pack("<II", 65001 << 16, 0)),
        node(1, SCRIPT),
        node(100, b"x", [node(100, b"caf\xe9.txt\0")]),
    ]),
    "solid_filtered": node(0, children=[
        node(1, SCRIPT),
        node(100, SOLID_FILTERED, [node(100, b"tool.exe\0")], flags=1),
        node(100, SOLID_WORKED, [node(100, b"tevo.txt\0")], flags=1),
    ]),
}
for name, stream in TREES.items():
    write("package_load", name + ".pkg", scramble(stream, 0x1234ABCD))
    write("package_load", name + ".stream", stream)


# --- setup scripts ----------------------------------------------------------------
# Prefix bytes: key choice (0 appname, 1 title, 2 icon, 3 del), field size,
# start offset (signed).
SCRIPTS = {
    "crlf": bytes([2, 255, 0]) + SCRIPT + b"icon=tool.exe /x,Tool\r\n",
    "lf_no_final_terminator": bytes([0, 16, 0]) + b"AppName=A very long application name\ntitle=x",
    "cr_short_field": bytes([1, 4, 0]) + b"TITLE=Title\rtitle=Second",
    "start_inside": bytes([3, 64, 5]) + b"del=a\ndel=b\n\ndel=c",
}
for name, data in SCRIPTS.items():
    write("script_value", name, data)


# --- uninstall logs ---------------------------------------------------------------
# Prefix byte: the size of the pieces the log is fed in, less one.
DEMO = "C:\\Program Files\\tEvo\\Demo"
PROGRAMS = "C:\\Users\\u\\Start Menu\\Programs"
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
EXAMPLE = [
    "file=" + DEMO + "\\uninstall.inf", "dir=" + DEMO, "regkey=" + UNINSTALL + "Demo 1.0",
    "file=" + DEMO + "\\readme.txt", "file=" + DEMO + "\\data\\a.dat", "dir=" + DEMO + "\\data",
    "file=" + DEMO + "\\data\\b.dat", "dir=" + DEMO + "\\data", "dir=" + PROGRAMS + "\\tEvo",
    "file=" + PROGRAMS + "\\tEvo\\Demo.lnk", "file=" + DEMO + "\\demo.ini", "dir=" + DEMO,
]
LOGS = {
    "example_crlf": bytes([255]) + "".join(line + "\r\n" for line in EXAMPLE).encode(),
    "example_lf_pieces": bytes([6]) + "\n".join(EXAMPLE).encode(),
    "forged": bytes([31]) + "\r\n".join([
        "file=" + DEMO + "\\uninstall.inf", "file=C:\\windows\\win.ini",
        "file=" + DEMO + "\\..\\..\\..\\windows\\win.ini", "dir=" + DEMO + "\\\\data\\.\\..",
        "file=" + PROGRAMS + "\\tEvo\\..\\x.lnk", "regkey=" + UNINSTALL + "..\\..\\Run",
        "regkey=" + UNINSTALL + "My\\\\App\\", "unknown=x", "file=", "dir=relative\\path",
    ]).encode(),
}
# The UTF-8 form, after its mark: its last record is not UTF-8 and is skipped.
LOGS["utf8_form"] = bytes([15]) + b"\xef\xbb\xbf" + "".join(line + "\r\n" for line in [
    "file=" + DEMO + "\\uninstall.inf", "dir=" + DEMO, "file=" + DEMO + "\\\u65e5\u672c.txt",
    "regkey=" + UNINSTALL + "\u0141\u00f3d\u017a 1.0"]).encode() + (
    b"file=" + DEMO.encode() + b"\\caf\xe9.txt\r\n")
for name, data in LOGS.items():
    write("uninstall_log", name, data)
