#!/usr/bin/python3
"""Glyph sheets in the styles games draw their fonts in, for scoring the depth guess.

Each sheet is the printable ASCII glyphs of one of the machine's DejaVu fonts, drawn without
antialiasing into 8x8 cells (or 8x16, a tile above the next), in one style:
  plain    the glyph in one colour;
  shadow   the glyph, and below and to its right a shadow in another colour;
  outline  the glyph, ringed by an outline in another colour;
and written as SNES tiles at 2 or 4 bits a pixel. The sheets and a manifest go to OUT_DIR:

    /usr/bin/python3 tools/font_sheets.py OUT_DIR

Needs Pillow and the DejaVu fonts (Debian's fonts-dejavu-core). The output is kept in the tests'
data, so that the tests need neither.
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONTS = [
    ("DejaVuSans.ttf", "dejavu-sans"),
    ("DejaVuSans-Bold.ttf", "dejavu-sans-bold"),
    ("DejaVuSansMono.ttf", "dejavu-sans-mono"),
    ("DejaVuSerif.ttf", "dejavu-serif"),
]
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
GLYPHS = [chr(c) for c in range(32, 127)]
# The colours of each style, by depth: the glyph's, and the shadow's or the outline's.
COLOURS = {
    2: {"plain": [(3, None), (1, None)], "shadow": [(3, 1), (1, 2)], "outline": [(3, 1), (2, 3)]},
    4: {"plain": [(15, None), (1, None)], "shadow": [(15, 1), (9, 2)], "outline": [(1, 15), (7, 3)]},
}


def glyph_mask(font, char, width, height):
    """The glyph's pixels, `width` by `height`, as rows of booleans: centred across, standing on
    a baseline two pixels above the cell's foot, as a game's font is laid out."""
    image = Image.new("1", (width, height), 0)
    draw = ImageDraw.Draw(image)
    draw.fontmode = "1"
    left, _, right, _ = draw.textbbox((0, 0), char, font=font)
    ascent, _ = font.getmetrics()
    x = (width - (right - left)) // 2 - left
    y = height - 2 - ascent
    draw.text((x, y), char, font=font, fill=1)
    return [[image.getpixel((i, j)) != 0 for i in range(width)] for j in range(height)]


def styled(mask, style, ink, other):
    height, width = len(mask), len(mask[0])
    pixels = [[ink if mask[y][x] else 0 for x in range(width)] for y in range(height)]
    if style == "plain":
        return pixels
    for y in range(height):
        for x in range(width):
            if mask[y][x]:
                continue
            if style == "shadow":
                near = x > 0 and y > 0 and mask[y - 1][x - 1]
            else:
                near = any(0 <= y + dy < height and 0 <= x + dx < width and mask[y + dy][x + dx]
                           for dy in (-1, 0, 1) for dx in (-1, 0, 1))
            if near:
                pixels[y][x] = other
    return pixels


def tile_bytes(pixels, depth, left=0, top=0):
    """The 8x8 tile at (left, top) of the pixels, in the console's planar layout."""
    out = bytearray(8 * depth)
    for row in range(8):
        for plane in range(depth):
            byte = 0
            for column in range(8):
                byte |= (pixels[top + row][left + column] >> plane & 1) << (7 - column)
            out[plane // 2 * 16 + 2 * row + plane % 2] = byte
    return bytes(out)


# The cells glyphs are drawn in: (width, height, point size, which glyphs, the tiles' order).
# "glyph" writes each glyph's tiles together, row by row (8x16: the top tile, then the one under
# it; 16x16: top left, top right, bottom left, bottom right); "table" lays 16x16 glyphs out as
# objects in a name table 16 tiles wide (8 glyphs' top halves, then their bottom halves).
UPPER = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + [chr(c) for c in range(ord("0"), ord("9") + 1)]
CELLS = [
    (8, 8, 8, GLYPHS, "glyph"),
    (8, 16, 13, GLYPHS, "glyph"),
    (16, 16, 14, GLYPHS, "glyph"),
    (16, 16, 14, UPPER, "table"),
    (8, 8, 9, UPPER, "glyph"),
]


def sheet_tiles(cells, width, height, order):
    """The tiles of the glyphs' pixel cells in the file's order."""
    if order == "glyph":
        return [(cell, left, top) for cell in cells for top in range(0, height, 8) for left in range(0, width, 8)]
    tiles = []
    for first in range(0, len(cells), 8):
        group = cells[first:first + 8]
        for top in range(0, height, 8):
            for cell in group:
                for left in range(0, width, 8):
                    tiles.append((cell, left, top))
    return tiles


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    manifest = ["file\tbpp\tfont\tstyle\tcell"]
    for font_file, font_name in FONTS:
        for width, height, size, glyphs, order in CELLS:
            font = ImageFont.truetype(os.path.join(FONT_DIR, font_file), size)
            masks = [glyph_mask(font, c, width, height) for c in glyphs]
            cell = "%dx%d%s%s" % (width, height, "" if order == "glyph" else "-tabela",
                                  "" if glyphs is GLYPHS else "-maiusculas")
            for depth, styles in COLOURS.items():
                for style, choices in styles.items():
                    for n, (ink, other) in enumerate(choices):
                        cells = [styled(mask, style, ink, other) for mask in masks]
                        data = bytearray()
                        for pixels, left, top in sheet_tiles(cells, width, height, order):
                            data += tile_bytes(pixels, depth, left, top)
                        name = "%s-%s-%s%d-%dbpp.bin" % (font_name, cell, style, n, depth)
                        with open(os.path.join(out_dir, name), "wb") as f:
                            f.write(data)
                        manifest.append("%s\t%d\t%s\t%s\t%s" % (name, depth, font_file, style, cell))
    with open(os.path.join(out_dir, "manifest.tsv"), "w") as f:
        f.write("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main()
