#!/usr/bin/env python3
"""The page's font against the glyphs it was made of: each glyph's outline,
filled by the nonzero rule at every pixel's centre, gives back exactly the
pixels web_glyphs wrote, for all 256 bytes (the shades' pixels that touch
only at corners, the holes of O and 8, the box lines to the cell's edges);
each code point the painter sends has its glyph, every advance is a cell.

    web_font_test.py BUILD/web
"""

import os
import sys
import unittest

from fontTools.ttLib import TTFont

WEB = sys.argv.pop(1) if len(sys.argv) > 1 else 'build/web'
PIXEL = 64  # font units a pixel, as web_font.py makes it


def winding(contours, x, y):
    """How many times the contours wind round the point (x, y)."""
    total = 0
    for contour in contours:
        for (x0, y0), (x1, y1) in zip(contour, contour[1:] + contour[:1]):
            if (y0 <= y) != (y1 <= y):
                crossing = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
                if crossing > x:
                    total += 1 if y1 > y0 else -1
    return total


class WebFontTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.font = TTFont(os.path.join(WEB, 'quillwire-vga.woff2'))
        cls.glyphs = []
        with open(os.path.join(WEB, 'vga-glyphs.txt'), encoding='ascii') as f:
            for line in f:
                fields = line.split()
                cls.glyphs.append((int(fields[0], 16), [int(v, 16) for v in fields[1:]]))

    def test_every_glyph_is_its_pixels(self):
        cmap = self.font.getBestCmap()
        glyf = self.font['glyf']
        ascent = self.font['hhea'].ascent
        seen = set()
        for byte, (code, rows) in enumerate(self.glyphs):
            if code in seen:
                continue  # a blank byte shares the space's glyph
            seen.add(code)
            with self.subTest(byte=f'{byte:02X}', code=f'U+{code:04X}'):
                self.assertIn(code, cmap)
                glyph = glyf[cmap[code]]
                contours = []
                if glyph.numberOfContours > 0:
                    coordinates, ends, _ = glyph.getCoordinates(glyf)
                    start = 0
                    for end in ends:
                        contours.append([tuple(p) for p in coordinates[start:end + 1]])
                        start = end + 1
                drawn = []
                for r in range(16):
                    bits = 0
                    for x in range(8):
                        centre = ((x + 0.5) * PIXEL, ascent - (r + 0.5) * PIXEL)
                        if winding(contours, *centre) != 0:
                            bits |= 0x80 >> x
                    drawn.append(bits)
                self.assertEqual(drawn, rows)

    def test_cells_and_metrics(self):
        self.assertEqual(self.font['head'].unitsPerEm, 16 * PIXEL)
        self.assertEqual(self.font['hhea'].ascent - self.font['hhea'].descent, 16 * PIXEL)
        self.assertEqual({advance for advance, _ in self.font['hmtx'].metrics.values()}, {8 * PIXEL})
        self.assertEqual(self.font['OS/2'].fsSelection & 0x80, 0x80, 'the typographic metrics are used')


if __name__ == '__main__':
    unittest.main()
