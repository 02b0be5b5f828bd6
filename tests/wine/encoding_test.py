#!/usr/bin/env python3
"""A setup made from UTF-8 names and texts (script with a byte-order mark,
licence, file names), packed for code page 1252: it proposes and installs
under the right names, and paints its accented title as written."""

import os

from wineharness import check, check_equal, main
import install_common as ic
import paint_screens as ps

INSTALL_DIR = "C:\\Program Files\\tEvo\\Caf\xe9"  # as the installer's ANSI text, read as Latin-1


def installs_under_the_right_names(s):
    setup = s.bin("tests/wine/encoding_utf8.exe")
    ic.remove_tree(s, INSTALL_DIR)
    ic.install_as_proposed(s, setup, INSTALL_DIR)
    # Wine names the host's files in UTF-8: the names come out as written.
    folder = s.unix_path(INSTALL_DIR)
    check_equal(os.path.basename(folder), "Caf\u00e9", "install folder on the host")
    check_equal(sorted(os.listdir(folder)), sorted(["Caf\u00e9.exe", "Gr\u00f6\u00dfe", "uninstall.inf"]),
                "installed names")
    check_equal(os.listdir(os.path.join(folder, "Gr\u00f6\u00dfe")), ["na\u00efve.txt"], "nested name")
    with open(os.path.join(folder, "Gr\u00f6\u00dfe", "na\u00efve.txt"), "rb") as f:
        check_equal(f.read(), "na\u00efve\r\n".encode("utf-8"), "file contents untouched")
    lines = ic.log_lines(s, INSTALL_DIR)
    check(INSTALL_DIR + "\\Caf\xe9.exe" in [l[len("file="):] for l in lines],
          "uninstall.inf names the file in the code page: %r" % lines)
    links = os.path.join(s.unix_path(ic.programs_folder(s)), "tEvo")
    check("Caf\u00e9 Cr\u00e8me.lnk" in os.listdir(links), "shortcut name: %r" % os.listdir(links))


def accented_title_is_painted(s):
    """"Café 1.0" against "Cafe 1.0": the same width (é is one glyph, not the
    two of "Ã©"), and the pictures differ only over the one letter."""
    origin, size = ps.work_area(s)
    accented, dialog = ps.run_setup(s, "encoding_utf8", "cafe-accented")
    plain, _ = ps.run_setup(s, "encoding_plain", "cafe-plain")
    picture = ps.Picture(s, origin, size, "Cafe 1.0")
    ps.check_picture(accented, picture, dialog)
    area = ps.screen_rect(picture, picture.title)
    xs_accented, _ = ps.white_columns(accented, area)
    xs_plain, _ = ps.white_columns(plain, area)
    check(abs(xs_accented[0] - xs_plain[0]) <= 1 and abs(xs_accented[-1] - xs_plain[-1]) <= 1,
          "same extent as \"Cafe 1.0\" (%d-%d vs %d-%d)" % (
              xs_accented[0], xs_accented[-1], xs_plain[0], xs_plain[-1]))
    l, t, r, b = area
    differ = sorted({x for y in range(t, b) for x in range(l, r)
                     if accented.pixel(x, y) != plain.pixel(x, y)})
    check(differ, "the accent is drawn")
    check(differ[-1] - differ[0] < 16, "only one letter differs (columns %d-%d)" % (differ[0], differ[-1]))


if __name__ == "__main__":
    main(installs_under_the_right_names, accented_title_is_painted)
