#!/usr/bin/env python3
"""Palette image generator: draws one 24 x 24 bitmap per component and writes them into a C++
source as the bitmap resources of a design package.

  palettegen.py --out <file.cpp> [--namespace lumo] [--symbol kPaletteBitmaps] <Class>=<LETTERS> ...

Each image is a Windows BMP file (BITMAPFILEHEADER, BITMAPINFOHEADER, a 256-entry colour table,
8 bits per pixel, rows bottom-up): the letters (one to three of A to Z, the service's short
name) in white on a field whose colour follows from the class name, inside a darker frame. The
resource is named after the class in capitals. The source defines
  extern const TBitmapResource <symbol>[]
in <namespace>, one entry per image in argument order and an entry without a name at the end.

A bad argument stops the run with "palettegen: error: what".
"""

import argparse
import re
import sys
import zlib

SIZE = 24

# 5 x 7 capitals; "#" is ink.
FONT = {
    "A": (".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"),
    "B": ("####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."),
    "C": (".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."),
    "D": ("####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."),
    "E": ("#####", "#....", "#....", "####.", "#....", "#....", "#####"),
    "F": ("#####", "#....", "#....", "####.", "#....", "#....", "#...."),
    "G": (".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"),
    "H": ("#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"),
    "I": (".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."),
    "J": ("..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."),
    "K": ("#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"),
    "L": ("#....", "#....", "#....", "#....", "#....", "#....", "#####"),
    "M": ("#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"),
    "N": ("#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"),
    "O": (".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."),
    "P": ("####.", "#...#", "#...#", "####.", "#....", "#....", "#...."),
    "Q": (".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"),
    "R": ("####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"),
    "S": (".####", "#....", "#....", ".###.", "....#", "....#", "####."),
    "T": ("#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."),
    "U": ("#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."),
    "V": ("#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."),
    "W": ("#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."),
    "X": ("#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"),
    "Y": ("#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."),
    "Z": ("#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"),
}
GLYPH_W, GLYPH_H = 5, 7
# Inside the one-pixel frame, with a pixel of room on each side.
ROOM = SIZE - 4

# One colour table for every image: the 6 x 6 x 6 cube (index 36 r + 6 g + b, levels 0 to 5),
# then 40 greys between black and white.
LEVEL = (0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF)
PALETTE = [(LEVEL[r], LEVEL[g], LEVEL[b]) for r in range(6) for g in range(6) for b in range(6)]
PALETTE += [(v, v, v) for v in (round(255 * (k + 1) / 41) for k in range(40))]
assert len(PALETTE) == 256


def cube(r, g, b):
    return 36 * r + 6 * g + b


WHITE = cube(5, 5, 5)


def luma(r, g, b):
    return 0.299 * LEVEL[r] + 0.587 * LEVEL[g] + 0.114 * LEVEL[b]


# Field colours: coloured (not grey), neither dull nor so light that white letters fade.
FIELDS = [(r, g, b) for r in range(6) for g in range(6) for b in range(6)
          if max(r, g, b) >= 3 and len({r, g, b}) > 1 and 55 <= luma(r, g, b) <= 120]


class Fault(Exception):
    pass


def parse_image(arg):
    name, sep, letters = arg.partition("=")
    if not sep or not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
        raise Fault(f"'{arg}' is not <Class>=<LETTERS>")
    if not 1 <= len(letters) <= 3 or any(ch not in FONT for ch in letters):
        raise Fault(f"{name}: the short name '{letters}' must be one to three capitals A to Z")
    return name, letters


def draw(name, letters):
    """The image as SIZE rows of palette indices, top row first."""
    r, g, b = FIELDS[zlib.crc32(name.encode()) % len(FIELDS)]
    field = cube(r, g, b)
    dark = cube(max(r - 2, 0), max(g - 2, 0), max(b - 2, 0))
    rows = [[field] * SIZE for _ in range(SIZE)]
    for i in range(SIZE):
        rows[0][i] = rows[SIZE - 1][i] = rows[i][0] = rows[i][SIZE - 1] = dark

    # The largest whole scale at which the letters fit; glyphs one scaled pixel apart.
    n = len(letters)
    scale = max(1, min(ROOM // (n * GLYPH_W + n - 1), ROOM // GLYPH_H))
    width = (n * GLYPH_W + n - 1) * scale
    height = GLYPH_H * scale
    left = (SIZE - width) // 2
    top = (SIZE - height) // 2
    ink = set()
    for k, ch in enumerate(letters):
        x0 = left + k * (GLYPH_W + 1) * scale
        for gy, line in enumerate(FONT[ch]):
            for gx, cell in enumerate(line):
                if cell == "#":
                    for dy in range(scale):
                        for dx in range(scale):
                            ink.add((x0 + gx * scale + dx, top + gy * scale + dy))
    # A shadow down and to the right, then the letters over it.
    for x, y in ink:
        if (x + 1, y + 1) not in ink and x + 1 < SIZE - 1 and y + 1 < SIZE - 1:
            rows[y + 1][x + 1] = dark
    for x, y in ink:
        rows[y][x] = WHITE
    return rows


def bmp(rows):
    """A BMP file of 8-bit pixels with the shared colour table."""
    stride = (SIZE + 3) & ~3
    table = b"".join(bytes((bl, gr, rd, 0)) for rd, gr, bl in PALETTE)
    offset = 14 + 40 + len(table)
    pixels = b"".join(bytes(row) + bytes(stride - SIZE) for row in reversed(rows))
    info = b"".join((
        (40).to_bytes(4, "little"), SIZE.to_bytes(4, "little"), SIZE.to_bytes(4, "little"),
        (1).to_bytes(2, "little"), (8).to_bytes(2, "little"), (0).to_bytes(4, "little"),
        len(pixels).to_bytes(4, "little"),
        (2835).to_bytes(4, "little"), (2835).to_bytes(4, "little"),  # 72 dpi
        (256).to_bytes(4, "little"), (0).to_bytes(4, "little")))
    head = b"BM" + (offset + len(pixels)).to_bytes(4, "little") + bytes(4) + offset.to_bytes(4, "little")
    return head + info + table + pixels


def source(images, namespace, symbol):
    out = ["// Generated by tools/palettegen.py; do not edit.",
           '#include "platform/design/DesignIntf.h"',
           "",
           f"namespace {namespace} {{",
           ""]
    entries = []
    for name, letters in images:
        resource = name.upper()
        data = bmp(draw(name, letters))
        out.append(f"// {resource}: \"{letters}\"")
        out.append(f"const std::uint8_t {symbol}_{resource}[{len(data)}] = {{")
        for i in range(0, len(data), 16):
            out.append("    " + ", ".join(f"0x{v:02x}" for v in data[i:i + 16]) + ",")
        out.append("};")
        out.append("")
        entries.append(f'    {{"{resource}", {symbol}_{resource}, sizeof {symbol}_{resource}}},')
    out.append(f"extern const TBitmapResource {symbol}[] = {{")
    out += entries
    out.append("    {nullptr, nullptr, 0},")
    out.append("};")
    out.append("")
    out.append(f"}}  // namespace {namespace}")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description="Draws the palette images of a design package.")
    ap.add_argument("--out", required=True, help="the C++ source to write")
    ap.add_argument("--namespace", default="lumo")
    ap.add_argument("--symbol", default="kPaletteBitmaps")
    ap.add_argument("images", nargs="+", metavar="Class=LETTERS")
    args = ap.parse_args()
    try:
        images = [parse_image(a) for a in args.images]
        names, shorts = {}, {}
        for name, letters in images:
            # Resource names ignore letter case; equal pictures would not tell components apart.
            if name.upper() in names:
                raise Fault(f"{name}: its resource name is taken by {names[name.upper()]}")
            if letters in shorts:
                raise Fault(f"{name}: the short name '{letters}' is taken by {shorts[letters]}")
            names[name.upper()] = shorts[letters] = name
        text = source(images, args.namespace, args.symbol)
    except Fault as e:
        sys.exit(f"palettegen: error: {e}")
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
