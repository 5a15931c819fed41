#!/usr/bin/env python3
"""Makes the web fonts of the HTML pages from the 8x8 fonts in fonts/, with fontTools.

Usage: gen_webfont.py FONTS_DIR OUTPUT.cpp   (the build runs it; the output is no source file)

Two WOFF fonts, each written into OUTPUT.cpp as base64 text for a data: URL:
  - ATARI_WEB_FONT: every Atari glyph under its character in atascii-unicode.tsv and, for the
    few that common fonts lack, under its common form too (common-unicode.tsv); the complement
    of each glyph under the character of its inverse shape (atascii-inverse-unicode.tsv).
  - PC_WEB_FONT: the PC's 8x8 glyphs under their characters in cp437-unicode.tsv.
A cell is one em square: each pixel 1/8 em, the baseline one pixel above the cell's bottom, the
line height of the font one em. Each run of lit pixels in a row is one square-cornered
contour, joined with the runs below it that are the same.
"""
import base64
import io
import os
import pathlib
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.timeTools import timestampFromString
from fontTools.pens.ttGlyphPen import TTGlyphPen

PIXEL = 128
EM = 8 * PIXEL
ASCENT = 7 * PIXEL
DESCENT = PIXEL


def read_map(path, key_is_code=True):
    """Lines of CODE<TAB>U+XXXX..., comments (#) skipped: [(first, second)]."""
    pairs = []
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        a, b = line.split("\t")[:2]
        first = int(a, 16) if key_is_code else int(a[2:], 16)
        pairs.append((first, int(b[2:], 16)))
    return pairs


def rectangles(rows):
    """The lit pixels of an 8x8 glyph as rectangles (col0, row0, col1, row1), ends exclusive."""
    runs = []
    for r, bits in enumerate(rows):
        c = 0
        while c < 8:
            if bits & (0x80 >> c):
                start = c
                while c < 8 and bits & (0x80 >> c):
                    c += 1
                runs.append([start, r, c, r + 1])
            else:
                c += 1
    merged = []
    for run in runs:
        below = next((m for m in merged if m[0] == run[0] and m[2] == run[2] and m[3] == run[1]),
                     None)
        if below:
            below[3] = run[3]
        else:
            merged.append(run)
    return merged


def glyph_of(rows):
    pen = TTGlyphPen(None)
    for c0, r0, c1, r1 in rectangles(rows):
        x0, x1 = c0 * PIXEL, c1 * PIXEL
        top, bottom = ASCENT - r0 * PIXEL, ASCENT - r1 * PIXEL
        # Clockwise, as TrueType fills.
        pen.moveTo((x0, top))
        pen.lineTo((x1, top))
        pen.lineTo((x1, bottom))
        pen.lineTo((x0, bottom))
        pen.closePath()
    return pen.glyph()


def build(family, glyph_rows, cmap):
    """glyph_rows: {name: 8 bytes}; cmap: {code point: name}. The WOFF font as bytes."""
    order = [".notdef"] + sorted(glyph_rows)
    glyphs = {".notdef": glyph_of([0] * 8)}
    glyphs.update({name: glyph_of(rows) for name, rows in glyph_rows.items()})
    fb = FontBuilder(EM, isTTF=True)
    stamp = int(os.environ.get("SOURCE_DATE_EPOCH", "0")) or None
    when = timestampFromString("Mon Jan  1 00:00:00 2024")
    if stamp:
        when = stamp + 2082844800  # seconds from 1904 to 1970
    fb.updateHead(created=when, modified=when)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    metrics = {}
    for name in order:
        g = glyphs[name]
        metrics[name] = (EM, getattr(g, "xMin", 0) if g.numberOfContours else 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    fb.setupNameTable({"familyName": family, "styleName": "Regular",
                       "uniqueFontIdentifier": family, "fullName": family,
                       "psName": family})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=DESCENT, achVendID="GLYX", version=4,
                fsSelection=0x40 | 0x80, xAvgCharWidth=EM)  # regular, use the typo metrics
    fb.setupPost(isFixedPitch=1)
    fb.font.flavor = "woff"
    out = io.BytesIO()
    fb.save(out)
    return out.getvalue()


def atari_font(fonts):
    data = (fonts / "atari-font.bin").read_bytes()
    rows = {"a%02X" % c: list(data[8 * c:8 * c + 8]) for c in range(128)}
    cmap = {}
    normal = dict(read_map(fonts / "atascii-unicode.tsv"))
    for code in sorted(normal, reverse=True):  # a character two codes share: the lower code
        cmap[normal[code]] = "a%02X" % code
    for exact, common in read_map(fonts / "common-unicode.tsv", key_is_code=False):
        if exact in cmap:
            if common in cmap:
                sys.exit("gen_webfont: U+%04X stands for two glyphs" % common)
            cmap[common] = cmap[exact]
    for code, cp in read_map(fonts / "atascii-inverse-unicode.tsv"):
        complement = [0xFF ^ b for b in rows["a%02X" % (code & 0x7F)]]
        if cp in cmap:
            if rows[cmap[cp]] != complement:
                sys.exit("gen_webfont: U+%04X stands for two glyphs" % cp)
            continue
        name = "i%02X" % (code & 0x7F)
        rows[name] = complement
        cmap[cp] = name
    return build("GlyphexAtari", rows, cmap)


def pc_font(fonts):
    data = (fonts / "cp437-8x8.bin").read_bytes()
    rows = {"p%02X" % c: list(data[8 * c:8 * c + 8]) for c in range(256)}
    cmap = {}
    for code, cp in sorted(read_map(fonts / "cp437-unicode.tsv"), reverse=True):
        if cp:
            cmap[cp] = "p%02X" % code
    return build("GlyphexPc", rows, cmap)


def cpp_string(name, data):
    text = base64.b64encode(data).decode("ascii")
    lines = ['    "%s"' % text[i:i + 92] for i in range(0, len(text), 92)]
    return "extern const char %s[] =\n%s;\n" % (name, "\n".join(lines))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gen_webfont.py FONTS_DIR OUTPUT.cpp")
    fonts, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    text = ("// Made by tools/gen_webfont.py from the fonts in fonts/ when GLYPHEX is built.\n"
            "// The web fonts of the HTML pages: WOFF, base64.\n")
    text += cpp_string("ATARI_WEB_FONT", atari_font(fonts))
    text += cpp_string("PC_WEB_FONT", pc_font(fonts))
    output.parent.mkdir(parents=True, exist_ok=True)
    temporary = output.with_name(output.name + ".part")
    temporary.write_text(text)
    temporary.replace(output)


main()
