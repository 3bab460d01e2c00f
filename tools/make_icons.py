#!/usr/bin/env python3
"""Draws the program icon and writes it as PNG images and a Windows icon.

The icon is a white data sheet with a folded corner, rows of coloured
cells standing for records and fields, and a yellow lightning bolt for
"load". Each size is drawn from the same shapes at its own pixel scale
(cell edges snap to whole pixels so the small sizes stay crisp), with
supersampled edges, so no size is a blurred copy of another.

Writes res/icons/icon-<n>.png for n = 256, 128, 64, 48, 32, 22, 16,
res/morvane.ico with the six smaller images as 32-bit uncompressed bitmaps
(the layout Windows resource compilers expect), and res/icons/morvane.svg,
the same shapes as the 256 px image for desktops that scale icons
themselves. Standard library only.

Usage: tools/make_icons.py [output-res-dir]
"""

import math
import os
import struct
import sys
import zlib

SIZES = (128, 64, 48, 32, 22, 16)
# Only for the desktop's icon theme: a 256 px image would quadruple the
# Windows icon group and the program, for a size Windows scales down anyway.
THEME_ONLY_SIZES = (256,)
SVG_SIZE = 256

SHEET_FILL = (255, 255, 255, 255)
SHEET_EDGE = (47, 62, 92, 255)
FOLD_FILL = (201, 211, 227, 255)
HEADER_CELL = (47, 95, 168, 255)
CELL_COLOURS = (
    (60, 120, 216, 255),   # blue
    (52, 168, 83, 255),    # green
    (242, 153, 0, 255),    # orange
    (150, 160, 178, 255),  # grey
)
BOLT_FILL = (255, 196, 0, 255)
BOLT_EDGE = (138, 75, 0, 255)


def seg_dist2(px, py, ax, ay, bx, by):
    """Squared distance from point p to segment ab."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    qx, qy = ax + t * dx - px, ay + t * dy - py
    return qx * qx + qy * qy


def inside(px, py, poly):
    """Even-odd point-in-polygon test."""
    result = False
    n = len(poly)
    j = n - 1
    for i in range(n):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


class Shape:
    """A polygon filled with one colour and, optionally, edged with another
    colour of a given width measured inward from its boundary."""

    def __init__(self, poly, fill, edge=None, width=0.0):
        self.poly = poly
        self.fill = fill
        self.edge = edge
        self.width2 = width * width
        xs = [p[0] for p in poly]
        ys = [p[1] for p in poly]
        self.box = (min(xs), min(ys), max(xs), max(ys))

    def colour_at(self, x, y):
        x0, y0, x1, y1 = self.box
        if x < x0 or x > x1 or y < y0 or y > y1 or not inside(x, y, self.poly):
            return None
        if self.edge is not None:
            n = len(self.poly)
            for i in range(n):
                ax, ay = self.poly[i]
                bx, by = self.poly[(i + 1) % n]
                if seg_dist2(x, y, ax, ay, bx, by) < self.width2:
                    return self.edge
        return self.fill


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def shapes_for(size):
    s = float(size)
    edge = max(1.0, round(s / 40.0))

    # The sheet, its top right corner folded down.
    x0, x1 = round(0.12 * s), round(0.80 * s)
    y0, y1 = round(0.04 * s), round(0.96 * s)
    fold = round(0.20 * s)
    sheet = [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]
    shapes = [Shape(sheet, SHEET_FILL, SHEET_EDGE, edge)]
    corner = [(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)]
    shapes.append(Shape(corner, FOLD_FILL, SHEET_EDGE, edge))

    # Rows of cells: a header row, then records. Fewer, larger cells on
    # small sizes so that each stays at least a pixel or two high.
    rows = 6 if size >= 96 else 5 if size >= 48 else 4 if size >= 24 else 3
    cols = 3 if size >= 22 else 2
    pad = edge + max(1.0, round(s / 32.0))
    cx0, cx1 = x0 + pad, x1 - pad
    cy0, cy1 = y0 + fold + max(1.0, round(s / 32.0)), y1 - pad
    gap = max(1.0, round(s / 40.0))
    col_w = (cx1 - cx0 + gap) / cols
    row_h = (cy1 - cy0 + gap) / rows
    for r in range(rows):
        top = round(cy0 + r * row_h)
        bottom = round(cy0 + (r + 1) * row_h - gap)
        for c in range(cols):
            left = round(cx0 + c * col_w)
            right = round(cx0 + (c + 1) * col_w - gap)
            colour = HEADER_CELL if r == 0 else CELL_COLOURS[(r + 2 * c) % len(CELL_COLOURS)]
            shapes.append(Shape(rect(left, top, right, bottom), colour))

    # The bolt, over the lower right of the sheet and past its edge.
    bolt = [(0.66, 0.40), (0.92, 0.40), (0.79, 0.60), (0.96, 0.60),
            (0.56, 0.99), (0.67, 0.70), (0.52, 0.70)]
    # A thinner edge than the sheet's: a whole dark pixel round the bolt
    # would swallow its yellow on the smallest sizes.
    bolt_edge = max(0.5, s / 48.0)
    shapes.append(Shape([(u * s, v * s) for u, v in bolt], BOLT_FILL, BOLT_EDGE, bolt_edge))
    return shapes


def render(size):
    """RGBA rows (top first) of one icon image, non-premultiplied."""
    shapes = shapes_for(size)
    grid = 8 if size <= 32 else 4
    offsets = [(i + 0.5) / grid for i in range(grid)]
    samples = grid * grid
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0.0
            for oy in offsets:
                for ox in offsets:
                    x, y = px + ox, py + oy
                    colour = None
                    for shape in reversed(shapes):
                        colour = shape.colour_at(x, y)
                        if colour is not None:
                            break
                    if colour is not None:
                        alpha = colour[3] / 255.0
                        r += colour[0] * alpha
                        g += colour[1] * alpha
                        b += colour[2] * alpha
                        a += alpha
            if a == 0:
                row += bytes(4)
            else:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / samples)))
        rows.append(bytes(row))
    return rows


def png_bytes(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)  # filter type 0 on every row
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib_bytes(size, rows):
    """One icon image as a 32-bit bitmap: header with the doubled height,
    BGRA pixels bottom-up, then the 1-bit mask (set where transparent)."""
    xor = bytearray()
    for row in reversed(rows):
        for i in range(0, len(row), 4):
            r, g, b, a = row[i:i + 4]
            xor += bytes((b, g, r, a))
    stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x in range(size):
            if row[4 * x + 3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def ico_bytes(images):
    count = len(images)
    out = struct.pack("<HHH", 0, 1, count)
    offset = 6 + 16 * count
    body = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return out + body


def svg_colour(colour):
    return "#%02x%02x%02x" % colour[:3]


def svg_text(size):
    """The shapes as SVG. An edge lies inside its polygon, as in the
    images: the outline is stroked at twice the width and clipped to the
    polygon, so that only its inner half shows."""
    def points(poly):
        return " ".join("%g,%g" % (round(x, 3), round(y, 3)) for x, y in poly)

    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
             % (size, size, size, size)]
    clips = []
    body = []
    for n, shape in enumerate(shapes_for(size)):
        if shape.edge is None:
            body.append('  <polygon points="%s" fill="%s"/>' % (points(shape.poly), svg_colour(shape.fill)))
            continue
        clips.append('    <clipPath id="inside%d"><polygon points="%s"/></clipPath>' % (n, points(shape.poly)))
        body.append('  <polygon points="%s" fill="%s" stroke="%s" stroke-width="%g" '
                    'stroke-linejoin="miter" clip-path="url(#inside%d)"/>'
                    % (points(shape.poly), svg_colour(shape.fill), svg_colour(shape.edge),
                       round(2 * math.sqrt(shape.width2), 3), n))
    lines += ["  <defs>"] + clips + ["  </defs>"] + body + ["</svg>", ""]
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    res = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "res")
    os.makedirs(os.path.join(res, "icons"), exist_ok=True)
    dibs = []
    for size in SIZES:
        rows = render(size)
        with open(os.path.join(res, "icons", "icon-%d.png" % size), "wb") as f:
            f.write(png_bytes(size, rows))
        dibs.append((size, dib_bytes(size, rows)))
    with open(os.path.join(res, "morvane.ico"), "wb") as f:
        f.write(ico_bytes(dibs))
    for size in THEME_ONLY_SIZES:
        with open(os.path.join(res, "icons", "icon-%d.png" % size), "wb") as f:
            f.write(png_bytes(size, render(size)))
    with open(os.path.join(res, "icons", "morvane.svg"), "w", encoding="utf-8", newline="\n") as f:
        f.write(svg_text(SVG_SIZE))


if __name__ == "__main__":
    main()
