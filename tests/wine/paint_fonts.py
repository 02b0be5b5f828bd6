#!/usr/bin/env python3
"""The fonts of the background picture under Wine: "Arial" and "Symbol" must
resolve to real fonts of those names (the prefix set-up provides them), with
the character heights asked for and a glyph for every letter of the word
mark, so that a missing font shows up here and not as a box in a screenshot.
"""

from wineharness import check, check_equal, main

# Screen width -> asked character heights of the base, large and symbol fonts.
HEIGHTS = {800: (50, 100, 60), 1024: (64, 128, 76), 1280: (80, 160, 96)}


def parse(out):
    fonts = {}
    for line in out.splitlines():
        fields = line.split()
        if not fields:
            continue
        values = dict(f.split("=", 1) for f in fields[1:] if "=" in f)
        fonts[fields[0]] = values
    return fonts


def fonts_resolve(s):
    for width, heights in sorted(HEIGHTS.items()):
        code, out = s.run(s.bin("tests/wine/paint-probe.exe"), "fonts", str(width))
        check(code == 0, "paint-probe fonts %d" % width)
        fonts = parse(out)
        for role, family, height in zip(("base", "large", "symbol"), ("Arial", "Arial", "Symbol"),
                                        heights):
            font = fonts.get(role)
            check(font is not None, "%s font created for screen width %d" % (role, width))
            check_equal(font["family"], family, "%s font family for screen width %d" % (role, width))
            check_equal(font["glyphs"], "tEvo", "%s font has every word-mark letter" % role)
            check_equal(int(font["asked"]), -height, "%s font asked height for screen width %d" % (role, width))
            check_equal(int(font["askedcharset"]), 80 if role == "symbol" else 1,
                        "%s font asked character set" % role)
            # A negative height asks for the character height: the cell less
            # its leading, which the font's own scaling may round by a pixel.
            got = int(font["height"]) - int(font["internal"])
            check(abs(got - height) <= 1, "%s font character height for screen width %d: asked %d, got %d" % (
                role, width, height, got))

if __name__ == "__main__":
    main(fonts_resolve, screen="1024x768")
