#!/usr/bin/env python3
"""Works out the Unicode forms of the inverse Atari characters and the stock-font forms of the
few characters that common fonts lack, from the font and map data in fonts/.

An inverse character (ATASCII 0x80-0xFF) is its glyph with the colours exchanged: on a page
without colours it shows as the complement of the glyph's bitmap. Its Unicode form is the
character whose shape is that complement, looked for in this order:
  1. an Atari glyph equal to the complement: that glyph's character in atascii-unicode.tsv;
  2. a PC 8x8 glyph equal to the complement: its character in cp437-unicode.tsv;
  3. a block character whose shape its Unicode name defines (the fractional blocks, the
     quadrants, the sextants, the one-eighth lines and the four corner triangles), drawn on
     the 8x8 grid by sampling each pixel at its centre; a pixel whose centre lies on the
     shape's edge may be either (the diagonal of a triangle).
Among several characters of step 3, one that common fonts have (outside Symbols for Legacy
Computing) comes first, then the lowest code point.

The common form of a character of Symbols for Legacy Computing that the text outputs use is
the largest character outside that block whose shape lies within its shape and covers at least
half of it (the right one quarter block -> the right one eighth block).

The shape model is checked against the data: every Atari and PC glyph whose character has a
shape by name must be drawn as that shape.

Writes fonts/atascii-inverse-unicode.tsv, fonts/common-unicode.tsv and fonts/inverse_data.cpp.
Run from anywhere after changing a data file: python3 tools/gen_inverse_glyphs.py
"""
import pathlib
import re
import sys
import unicodedata

from gen_fonts import char32_table, unicode_map

top = pathlib.Path(__file__).resolve().parent.parent
fonts = top / "fonts"

LEGACY = range(0x1FB00, 0x1FC00)  # Symbols for Legacy Computing: few fonts have them
CANDIDATES = list(range(0x2580, 0x25A0)) + list(range(0x25E2, 0x25E6)) + list(LEGACY)

FRACTIONS = {"ONE EIGHTH": 1, "ONE QUARTER": 2, "THREE EIGHTHS": 3, "HALF": 4,
             "FIVE EIGHTHS": 5, "THREE QUARTERS": 6, "SEVEN EIGHTHS": 7}


def glyphs(data, size=8):
    return [tuple(data[i:i + size]) for i in range(0, len(data), size)]


def band(name, n):
    """The pixels (row, col) of n eighths from one edge."""
    return {(r, c) for r in range(8) for c in range(8)
            if (name == "UPPER" and r < n) or (name == "LOWER" and r >= 8 - n) or
            (name == "LEFT" and c < n) or (name == "RIGHT" and c >= 8 - n)}


def shape_of(cp):
    """(inside, edge) pixel sets of a character whose name defines its shape, else None.

    inside: pixels whose centre lies within the shape; edge: those on its border (free)."""
    name = unicodedata.name(chr(cp), "")
    everything = {(r, c) for r in range(8) for c in range(8)}
    if name == "FULL BLOCK":
        return everything, set()
    m = re.fullmatch(r"(UPPER|LOWER|LEFT|RIGHT) (%s) BLOCK" % "|".join(FRACTIONS), name)
    if m:
        return band(m.group(1), FRACTIONS[m.group(2)]), set()
    m = re.fullmatch(r"QUADRANT ((?:UPPER|LOWER) (?:LEFT|RIGHT)(?: AND )?)+", name)
    if m:
        pixels = set()
        for part in name[len("QUADRANT "):].split(" AND "):
            v, h = part.split()
            pixels |= band(v, 4) & band(h, 4)
        return pixels, set()
    m = re.fullmatch(r"BLOCK SEXTANT-([1-6]+)", name)
    if m:
        # Cells 1 to 6 row by row, two a row, three rows of 8/3 pixels.
        pixels = set()
        for r in range(8):
            for c in range(8):
                cell = int((r + 0.5) * 3 / 8) * 2 + (c // 4) + 1
                if str(cell) in m.group(1):
                    pixels.add((r, c))
        return pixels, set()
    m = re.fullmatch(r"(VERTICAL|HORIZONTAL) ONE EIGHTH BLOCK-([1-8]+)", name)
    if m:
        lines = [int(d) - 1 for d in m.group(2)]
        return {(r, c) for r in range(8) for c in range(8)
                if (c if m.group(1) == "VERTICAL" else r) in lines}, set()
    m = re.fullmatch(r"(UPPER|LOWER|LEFT|RIGHT) AND (UPPER|LOWER|LEFT|RIGHT) ONE EIGHTH BLOCK",
                     name)
    if m:
        return band(m.group(1), 1) | band(m.group(2), 1), set()
    m = re.fullmatch(r"BLACK (UPPER|LOWER) (LEFT|RIGHT) TRIANGLE", name)
    if m:
        # The right angle at the named corner, the long side from corner to corner: measured
        # in pixels from that corner, a centre is inside when its two distances add to less
        # than 8, on the edge when they add to 8.
        inside, edge = set(), set()
        for r in range(8):
            for c in range(8):
                dy = r if m.group(1) == "UPPER" else 7 - r
                dx = c if m.group(2) == "LEFT" else 7 - c
                s = (dx + 0.5) + (dy + 0.5)
                if s < 8:
                    inside.add((r, c))
                elif s == 8:
                    edge.add((r, c))
        return inside, edge
    return None


def pixels_of(glyph):
    return {(r, c) for r in range(8) for c in range(8) if glyph[r] & (0x80 >> c)}


def draws(pixels, shape):
    inside, edge = shape
    return inside <= pixels <= inside | edge


def name(cp):
    return unicodedata.name(chr(cp), "U+%04X" % cp)


atari = glyphs((fonts / "atari-font.bin").read_bytes())
pc = glyphs((fonts / "cp437-8x8.bin").read_bytes())
atari_map = unicode_map(fonts / "atascii-unicode.tsv", 128)
pc_map = unicode_map(fonts / "cp437-unicode.tsv", 256)
shapes = {cp: s for cp in CANDIDATES if (s := shape_of(cp)) is not None}

# The model against the data: each glyph mapped to a character with a shape by name is drawn
# as that shape.
for font, table, label in ((atari, atari_map, "Atari"), (pc, pc_map, "PC")):
    for code, cp in enumerate(table):
        if cp in shapes and not draws(pixels_of(font[code]), shapes[cp]):
            sys.exit("the %s glyph 0x%02X is not drawn as %s" % (label, code, name(cp)))

inverse = {}  # ATASCII code -> (code point, how it was found)
for code in range(128):
    complement = tuple(0xFF ^ b for b in atari[code])
    found = [(atari_map[d], "Atari glyph 0x%02X" % d) for d in range(128) if atari[d] == complement]
    found += [(pc_map[d], "PC glyph 0x%02X" % d) for d in range(256)
              if pc[d] == complement and pc_map[d] > 0x20]
    if not found:
        by_name = sorted((cp in LEGACY, cp) for cp, s in shapes.items()
                         if draws(pixels_of(complement), s))
        found = [(cp, "shape of its name") for _, cp in by_name]
    if found:
        inverse[code] = found[0]

used = set(atari_map) | {cp for cp, _ in inverse.values()}
common = {}  # a character few fonts have -> one that common fonts have
for cp in sorted(c for c in used if c in LEGACY):
    if cp not in shapes:
        continue
    inside = shapes[cp][0]
    within = sorted((-len(s[0]), c) for c, s in shapes.items()
                    if c not in LEGACY and not s[1] and s[0] <= inside and
                    2 * len(s[0]) >= len(inside))
    if within:
        common[cp] = within[0][1]

# A page draws each code point with one glyph: the common form of a normal character must be
# no character of its own. (The common form of an inverse form may be: plain text shows the
# inverse forms, a page the colours.)
points = set(atari_map) | {cp for cp, _ in inverse.values()}
for exact, stock in common.items():
    if exact in atari_map and stock in points:
        sys.exit("the common form %s of %s is a glyph of its own" % (name(stock), name(exact)))

head = ("# ATASCII 0x80-0xFF (inverse video of 0x00-0x7F) -> the Unicode character whose shape is "
        "the complement of the glyph.\n# Made by tools/gen_inverse_glyphs.py from atari-font.bin, "
        "cp437-8x8.bin, the two Unicode maps and the Unicode character names; do not edit.\n"
        "# Codes not listed have no such character. Columns: code<TAB>U+XXXX<TAB>how it was "
        "found<TAB>Unicode name\n")
lines = ["0x%02X\tU+%04X\t%s\t%s" % (0x80 | code, cp, how, name(cp))
         for code, (cp, how) in sorted(inverse.items())]
(fonts / "atascii-inverse-unicode.tsv").write_text(head + "\n".join(lines) + "\n")

head = ("# Characters of Symbols for Legacy Computing that the Atari characters use -> the "
        "character that common fonts have in their place.\n# Made by tools/gen_inverse_glyphs.py "
        "(the largest block character within the shape, covering at least half of it); do not "
        "edit.\n# Columns: U+XXXX<TAB>U+XXXX<TAB>names\n")
lines = ["U+%04X\tU+%04X\t%s -> %s" % (e, s, name(e), name(s)) for e, s in sorted(common.items())]
(fonts / "common-unicode.tsv").write_text(head + "\n".join(lines) + "\n")

out = ("// Generated by tools/gen_inverse_glyphs.py from the data files in fonts/; do not edit.\n"
       "#include \"fonts/inverse_glyphs.h\"\n\n// clang-format off\n")
out += char32_table("atascii_inverse_unicode",
                    [inverse[c][0] if c in inverse else 0 for c in range(128)])
out += "\nconst CommonForm common_forms[] = {\n"
for e, s in sorted(common.items()):
    out += "    {0x%05X, 0x%05X}, // %s\n" % (e, s, name(e).lower())
out += "};\n// clang-format on\nconst std::size_t common_form_count = %d;\n" % len(common)
(fonts / "inverse_data.cpp").write_text(out)
print("%d inverse forms, %d common forms" % (len(inverse), len(common)))
for code, (cp, how) in sorted(inverse.items()):
    print("  0x%02X U+%04X %-50s %s" % (0x80 | code, cp, name(cp), how))
for e, s in sorted(common.items()):
    print("  U+%04X -> U+%04X %s" % (e, s, name(s)))
