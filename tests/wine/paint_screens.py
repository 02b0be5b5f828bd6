#!/usr/bin/env python3
"""Screenshots of the setup's background picture under Wine, checked pixel by
pixel: every band's colour and rows, the title at the top right ending at the
margin, the three word-mark pieces where the real fonts put them, an empty
title, an ampersand title, and a window narrower than the screen.

    paint_screens.py WIDTHxHEIGHT [TEST...]

The licence dialog stands over the centre while a setup is photographed; its
rectangle is left out of the checks. The places of the text come from
paint-probe, which measures with the same fonts under the same Wine.
"""

import os
import subprocess
import sys

from wineharness import CheckFailed, Image, check, check_equal, main

from setup_names import IDCANCEL, LICENSE
WHITE = (255, 255, 255)


# -- geometry ---------------------------------------------------------------

def band_rows(height):
    """(top, bottom, blue) of the 32 bands, products as unsigned 32-bit."""
    bands = []
    for i in range(32):
        top = ((i * height) & 0xFFFFFFFF) >> 5
        bottom = (((i + 1) * height) & 0xFFFFFFFF) >> 5
        bands.append((top, bottom, 128 + 4 * i))
    return bands


def row_blue(height):
    """The blue level of each client row."""
    blue = [None] * height
    for top, bottom, level in band_rows(height):
        for y in range(top, bottom):
            blue[y] = level
    return blue


class Picture:
    """What the background window of one client size should show, in client
    coordinates, and where it sits on the screen."""

    def __init__(self, s, origin, size, title):
        self.s = s
        self.left, self.top = origin
        self.width, self.height = size
        self.screen_width = int(s.driver("screen").split()[0])
        self.margin = self.screen_width // 50
        self.right = self.width - self.margin  # R: where all text ends
        self.mark = self._word_mark()
        self.title = self._title(title)

    def _probe(self, *args):
        code, out = self.s.run(self.s.bin("tests/wine/paint-probe.exe"), *[str(a) for a in args])
        check(code == 0, "paint-probe %s" % " ".join(str(a) for a in args))
        return out

    def _word_mark(self):
        mark = {}
        for line in self._probe("layout", self.screen_width, self.right, self.height).splitlines():
            fields = line.split()
            if fields and fields[0] in ("first", "second", "lastTwo"):
                mark[fields[0]] = tuple(int(v) for v in fields[1:5])
        check(len(mark) == 3, "paint-probe layout gives three rectangles")
        return mark

    def _title(self, title):
        """The title's rectangle: right-aligned at R, at the top. A little
        room on the left for a glyph that overhangs its advance."""
        if not title:
            return None
        width, height = (int(v) for v in self._probe("title", self.screen_width, title).split())
        return (self.right - width - 4, 0, self.right, height)

    def text_rects(self):
        rects = list(self.mark.values())
        if self.title:
            rects.append(self.title)
        return rects


# -- checks -----------------------------------------------------------------

def load_png(path):
    """The screenshot as 8-bit RGB (ImageMagick's PPM defaults to 16 bits)."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    return Image(ppm)


def photograph(s, name):
    s.screenshot(name, settle=1.0)
    return load_png(os.path.join(s.shots, "%s-%s.png" % (s.name, name)))


def screen_rect(picture, rect):
    l, t, r, b = rect
    return (l + picture.left, t + picture.top, r + picture.left, b + picture.top)


def open_columns(picture, y, covered):
    """The screen column ranges of client row y that no text and no dialog
    covers."""
    cuts = []
    for (l, t, r, b) in covered:
        if t <= y + picture.top < b:
            cuts.append((max(l, picture.left), min(r, picture.left + picture.width)))
    ranges, x = [], picture.left
    for l, r in sorted(cuts):
        if l > x:
            ranges.append((x, l))
        x = max(x, r)
    if x < picture.left + picture.width:
        ranges.append((x, picture.left + picture.width))
    return ranges


def check_bands(image, picture, covered):
    """Every uncovered pixel has exactly its band's colour; the column at
    x = 2 is compared first, so a wrong boundary is reported by row."""
    blue = row_blue(picture.height)
    x = picture.left + 2
    for y in range(picture.height):
        if any(l <= x < r and t <= y + picture.top < b for (l, t, r, b) in covered):
            continue
        got = image.pixel(x, y + picture.top)
        if got != (0, 0, blue[y]):
            raise CheckFailed("row %d at x=2: expected (0, 0, %d), got %r" % (y, blue[y], got))
    for y in range(picture.height):
        row_start = ((y + picture.top) * image.width) * 3
        expected = bytes((0, 0, blue[y]))
        for l, r in open_columns(picture, y, covered):
            got = image.pixels[row_start + 3 * l:row_start + 3 * r]
            if got != expected * (r - l):
                bad = next(i for i in range(r - l) if got[3 * i:3 * i + 3] != expected)
                raise CheckFailed("pixel (%d, %d): expected (0, 0, %d), got %r" % (
                    l + bad, y + picture.top, blue[y], tuple(got[3 * bad:3 * bad + 3])))


def white_columns(image, rect):
    """Sorted screen columns and rows holding white pixels inside rect."""
    l, t, r, b = rect
    xs, ys = set(), set()
    for y in range(t, b):
        for x in range(l, r):
            if image.pixel(x, y) == WHITE:
                xs.add(x)
                ys.add(y)
    return sorted(xs), sorted(ys)


def check_picture(image, picture, dialog):
    covered = [screen_rect(picture, r) for r in picture.text_rects()]
    if dialog:
        covered.append(dialog)
    check_bands(image, picture, covered)
    for piece, rect in sorted(picture.mark.items()):
        xs, _ = white_columns(image, screen_rect(picture, rect))
        check(xs, "white pixels of the word mark's %s piece in %r" % (piece, rect))
    if picture.title:
        xs, _ = white_columns(image, screen_rect(picture, picture.title))
        check(xs, "white title pixels in %r" % (picture.title,))
        right = picture.left + picture.right
        check(right - 12 <= xs[-1] < right,
              "the title ends left of the margin at x=%d (last white column %d)" % (right, xs[-1]))


def dialog_rect(s):
    return tuple(int(v) for v in s.driver("rect", LICENSE).split())


def work_area(s):
    l, t, r, b = (int(v) for v in s.driver("workarea").split())
    return (l, t), (r - l, b - t)


def run_setup(s, name, shot):
    """Starts a paint setup, photographs it under its licence dialog, and
    ends it with "No"; returns the image and the dialog's rectangle."""
    proc = s.start(s.bin("tests/wine/%s.exe" % name))
    s.wait(LICENSE)
    image = photograph(s, shot)
    dialog = dialog_rect(s)
    s.click(LICENSE, IDCANCEL)
    check_equal(s.exit_code(proc), 2, "exit code after declining")
    return image, dialog


# -- tests ------------------------------------------------------------------

def title_and_word_mark(s):
    origin, size = work_area(s)
    image, dialog = run_setup(s, "paint_title", "title")
    check_picture(image, Picture(s, origin, size, "Paint Test 1.0"), dialog)


def empty_title(s):
    origin, size = work_area(s)
    image, dialog = run_setup(s, "paint_empty_title", "empty")
    picture = Picture(s, origin, size, "")
    check_picture(image, picture, dialog)  # no title exclusion: the top is bare
    # The word mark does not depend on the title.
    titled, _ = run_setup(s, "paint_title", "titled")
    for piece, rect in picture.mark.items():
        l, t, r, b = screen_rect(picture, rect)
        for y in range(t, b):
            check(image.row(y)[l:r] == titled.row(y)[l:r],
                  "the %s piece is the same with and without a title (row %d)" % (piece, y))


def ampersand_title(s):
    """"A&B" shows "AB" with the B underlined: no "&", same left end, and
    white rows below the letters under the B only."""
    origin, size = work_area(s)
    with_prefix, dialog = run_setup(s, "paint_ampersand_title", "a-amp-b")
    plain, _ = run_setup(s, "paint_plain_title", "ab")
    picture = Picture(s, origin, size, "A&B")
    check_picture(with_prefix, picture, dialog)
    check_equal(picture.title, Picture(s, origin, size, "AB").title,
                "\"A&B\" measures as \"AB\"")
    area = screen_rect(picture, picture.title)
    xs_prefix, ys_prefix = white_columns(with_prefix, area)
    xs_plain, ys_plain = white_columns(plain, area)
    check(abs(xs_prefix[0] - xs_plain[0]) <= 1,
          "same left end as \"AB\" (%d vs %d): the & is not drawn" % (xs_prefix[0], xs_plain[0]))
    underline = [y for y in ys_prefix if y > ys_plain[-1]]
    check(underline, "an underline below the letters")
    middle = (xs_plain[0] + xs_plain[-1]) // 2
    for y in underline:
        row = [x for x in range(area[0], area[2]) if with_prefix.pixel(x, y) == WHITE]
        check(row and row[0] >= middle - 2, "the underline is under the B only (row %d)" % y)


def long_title(s):
    """A title wider than the space left of R is drawn by the same single-line
    call: it still ends at the margin, runs off the left edge, and nothing
    wraps below its line."""
    origin, size = work_area(s)
    image, dialog = run_setup(s, "paint_long_title", "long")
    text = "A Very Long Product Title That Cannot Fit On Any Screen 1.0"
    picture = Picture(s, origin, size, text)
    check(picture.title[0] < 0, "the title is wider than the screen")
    check_picture(image, picture, dialog)
    xs, _ = white_columns(image, screen_rect(picture, (0,) + picture.title[1:]))
    check(xs[0] < picture.left + 40, "the title reaches the left edge (first white column %d)" % xs[0])
    # Not shortened: it ends in " 1.0" exactly like the short title does.
    short, _ = run_setup(s, "paint_title", "short")
    tail = Picture(s, origin, size, " 1.0").title
    l, t, r, b = screen_rect(picture, (tail[0] + 4,) + tail[1:])
    for y in range(t, b):
        check(image.row(y)[l:r] == short.row(y)[l:r], "the long title ends in \" 1.0\" (row %d)" % y)


def narrow_window(s):
    """A window narrower than the screen keeps the screen's fonts and margin:
    the word mark is placed from the screen width, not the window's."""
    width, height = 600, 400
    proc = s.start(s.bin("tests/wine/paint-probe.exe"), "window", "0", "0", str(width), str(height),
                   "Narrow")
    s.wait("paint-probe")
    image = photograph(s, "narrow")
    picture = Picture(s, (0, 0), (width, height), "Narrow")
    check_picture(image, picture, None)
    proc.kill()


if __name__ == "__main__":
    screen = sys.argv.pop(1) if len(sys.argv) > 1 and "x" in sys.argv[1] else "1024x768"
    tests = [title_and_word_mark, empty_title, ampersand_title, long_title, narrow_window]
    for test in tests:
        test.__name__ = "paint_%s_%s" % (screen, test.__name__)
    main(*tests, screen=screen)
