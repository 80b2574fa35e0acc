#!/usr/bin/env python3
"""The browser page's font: the VGA's 8x16 glyphs of code page 437, each
pixel a square of the font's own, as WOFF2.

    web_font.py GLYPHS.txt NOTICE.gz OUT.woff2

GLYPHS.txt is what tools/web_glyphs writes: for each byte the code point the
painter sends and the glyph's sixteen pixel rows. NOTICE.gz is the console
fonts' copyright notice (console-setup's copyright.fonts), written out beside
the font as OUT.LICENSE, since the notice goes wherever the font goes. A glyph's outline runs round
its pixels (no contour inside another's edge), so at a whole number of device
pixels for each font pixel every edge falls on a device pixel's edge and the
glyph is drawn without a grey pixel. Needs Debian's python3-fonttools and
python3-brotli.
"""

import gzip
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.misc.timeTools import timestampFromString

COLS, ROWS = 8, 16
# A font pixel in font units; the em is the cell's height, so a font of
# 16 * n px has n px for each font pixel.
PIXEL = 64
UNITS_PER_EM = ROWS * PIXEL
# The glyphs' baseline is under their twelfth row, as on the PC.
DESCENT_ROWS = 4
ASCENT = (ROWS - DESCENT_ROWS) * PIXEL
DESCENT = DESCENT_ROWS * PIXEL
ADVANCE = COLS * PIXEL
# The magazine's date, so the same glyphs make the same file.
STAMP = timestampFromString('Thu Dec  1 00:00:00 1994')
# A text face of fixed pitch; nothing else said.
MONOSPACED = dict.fromkeys(
    ['bFamilyType', 'bSerifStyle', 'bWeight', 'bProportion', 'bContrast', 'bStrokeVariation',
     'bArmStyle', 'bLetterForm', 'bMidline', 'bXHeight'], 0)
MONOSPACED.update(bFamilyType=2, bProportion=9)
NOTICE = ('Glyphs from the VGA console fonts of console-setup (u_vga16.bdf, '
          'Copyright 2000, 2001 by Dmitry Bolkhovityanov), under the notice in the LICENSE file beside this font.')


def read_glyphs(path):
    """[(code point, [16 row bytes])] in byte order; malformed lines are an error."""
    glyphs = []
    with open(path, encoding='ascii') as f:
        for number, line in enumerate(f, 1):
            fields = line.split()
            try:
                if len(fields) != 1 + ROWS:
                    raise ValueError(f'{len(fields)} fields')
                code = int(fields[0], 16)
                rows = [int(field, 16) for field in fields[1:]]
                if code > 0x10FFFF or any(row > 0xFF for row in rows):
                    raise ValueError('a value out of range')
            except ValueError as error:
                raise SystemExit(f'web_font.py: {path}:{number}: not a glyph line ({error})')
            glyphs.append((code, rows))
    if len(glyphs) != 256:
        raise SystemExit(f'web_font.py: {path}: {len(glyphs)} glyphs, not 256')
    return glyphs


def corner(x, row):
    """The font-unit point of a pixel grid corner: x from the left, row from the top."""
    return (x * PIXEL, ASCENT - row * PIXEL)


def contours(rows):
    """The glyph's outlines as closed loops of grid corners, clockwise round
    the pixels that are set (TrueType's direction for ink), holes the other
    way. Pixels that touch only at a corner get loops of their own."""
    lit = {(x, r) for r, bits in enumerate(rows) for x in range(COLS) if bits & (0x80 >> x)}
    # Each lit pixel's four edges, clockwise on the page (y grows downward
    # here, rows counted from the top): up the left, along the top, down the
    # right, back along the bottom. An edge two pixels share cancels out.
    edges = set()
    for x, r in lit:
        square = [(x, r + 1), (x, r), (x + 1, r), (x + 1, r + 1)]
        for a, b in zip(square, square[1:] + square[:1]):
            if (b, a) in edges:
                edges.remove((b, a))
            else:
                edges.add((a, b))
    leaving = {}
    for a, b in edges:
        leaving.setdefault(a, []).append(b)

    # Where two loops meet at a corner, each turns right there: a loop keeps
    # to its own pixel.
    def after(edge):
        a, b = edge
        heading = (b[0] - a[0], b[1] - a[1])
        return (b, min(leaving[b], key=lambda end: turn(heading, (end[0] - b[0], end[1] - b[1]))))

    loops = []
    unvisited = set(edges)
    while unvisited:
        first = min(unvisited)
        edge, loop = first, []
        while True:
            unvisited.discard(edge)
            loop.append(edge[0])
            edge = after(edge)
            if edge == first:
                break
        loops.append(corners_only(loop))
    return loops


def turn(heading, step):
    """0 for a right turn, 1 straight on, 2 left (on the page, y down)."""
    cross = heading[0] * step[1] - heading[1] * step[0]
    return 0 if cross > 0 else 1 if cross == 0 else 2


def corners_only(loop):
    """The loop without the points in the middle of a straight run."""
    kept = []
    n = len(loop)
    for i, point in enumerate(loop):
        before, after = loop[i - 1], loop[(i + 1) % n]
        if (point[0] - before[0]) * (after[1] - point[1]) != (point[1] - before[1]) * (after[0] - point[0]):
            kept.append(point)
    return kept


def glyph_of(rows):
    pen = TTGlyphPen(None)
    for loop in contours(rows):
        pen.moveTo(corner(*loop[0]))
        for point in loop[1:]:
            pen.lineTo(corner(*point))
        pen.closePath()
    return pen.glyph()


def build(glyphs, out):
    order = ['.notdef']
    outlines = {'.notdef': TTGlyphPen(None).glyph()}
    cmap = {}
    for code, rows in glyphs:
        if code in cmap:
            continue  # a blank byte shares the space's code point
        name = f'uni{code:04X}' if code <= 0xFFFF else f'u{code:05X}'
        order.append(name)
        outlines[name] = glyph_of(rows)
        cmap[code] = name
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.font.recalcTimestamp = False
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(outlines)
    glyf = fb.font['glyf']
    fb.setupHorizontalMetrics({name: (ADVANCE, getattr(glyf[name], 'xMin', 0)) for name in order})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    fb.setupNameTable({
        'familyName': 'Quillwire VGA',
        'styleName': 'Regular',
        'copyright': NOTICE,
        'uniqueFontIdentifier': 'Quillwire VGA 1.0',
        'version': 'Version 1.000',
    })
    fb.setupOS2(
        sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
        usWinAscent=ASCENT, usWinDescent=DESCENT,
        xAvgCharWidth=ADVANCE, achVendID='QWPR',
        panose=MONOSPACED,
        fsSelection=0x40 | 0x80,  # regular; the typographic metrics are the ones to use
    )
    fb.setupPost(isFixedPitch=1)
    fb.font['head'].created = fb.font['head'].modified = STAMP
    # No grid fitting: the outlines are on the pixel grid already.
    gasp = newTable('gasp')
    gasp.version = 1
    gasp.gaspRange = {0xFFFF: 0x000A}
    fb.font['gasp'] = gasp
    fb.font.flavor = 'woff2'
    fb.save(out)


def main():
    if len(sys.argv) != 4:
        raise SystemExit('usage: web_font.py GLYPHS.txt NOTICE.gz OUT.woff2')
    glyphs_path, notice_path, out = sys.argv[1:]
    build(read_glyphs(glyphs_path), out)
    with gzip.open(notice_path, 'rb') as notice, open(os.path.splitext(out)[0] + '.LICENSE', 'wb') as licence:
        licence.write(notice.read())


if __name__ == '__main__':
    main()
