#!/usr/bin/env python3
"""Draws Norrith's application icon and writes app/res/Norrith.ico.

The picture is a sensor chip seen from above: a 5 x 5 grid of photosites on a
dark die, with three masked defects in amber (a single pixel, a vertical line
and, from 32 px up, the same cells at finer detail). Each size has its own
pixel-aligned layout so the grid stays crisp at 16 and 32 px.

The icon group holds 256 (PNG), 48, 32 and 16 px (32-bit BGRA DIB with an AND
mask), in that order. Only the standard library is used.

    make-icon.py [output.ico]
"""

import os
import struct
import sys
import zlib

GRID = 5
# Masked defects as (column, row, width, height) in grid cells.
DEFECTS = [(3, 1, 1, 1), (1, 2, 1, 2)]

DIE_TOP = (0x24, 0x31, 0x42)
DIE_BOTTOM = (0x15, 0x1D, 0x28)
CELL_LIGHT = (0x5C, 0xB4, 0xF0)
CELL_DARK = (0x23, 0x66, 0xB0)
MASK_LIGHT = (0xFF, 0xC2, 0x4A)
MASK_DARK = (0xE8, 0x7A, 0x12)
PIN = (0xC9, 0xA4, 0x52)

# Per size: die rectangle (x0, y0, x1, y1), die corner radius, margin inside
# the die, cell size, gap between cells, pad length outside the die (0 for none)
# and pad width.
LAYOUTS = {
    16: dict(die=(0, 0, 16, 16), radius=2.5, margin=1, cell=2, gap=1, pin_len=0, pin_w=0),
    32: dict(die=(1, 1, 31, 31), radius=4, margin=1, cell=4, gap=2, pin_len=0, pin_w=0),
    48: dict(die=(3, 3, 45, 45), radius=5, margin=2, cell=6, gap=2, pin_len=3, pin_w=2),
    256: dict(die=(24, 24, 232, 232), radius=22, margin=12, cell=32, gap=6, pin_len=18, pin_w=10),
}

SUPERSAMPLE = 4


class Canvas:
    """Premultiplied RGBA in floats, composited with 'over'."""

    def __init__(self, size):
        self.size = size
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def fill(self, shape, colour_at, box):
        """Blends colour_at(x, y) -> (r, g, b, a) where shape(x, y) holds."""
        x0, y0, x1, y1 = (max(0, int(box[0])), max(0, int(box[1])),
                          min(self.size, int(box[2] + 0.999)), min(self.size, int(box[3] + 0.999)))
        step = 1.0 / SUPERSAMPLE
        offsets = [(i + 0.5) * step for i in range(SUPERSAMPLE)]
        samples = SUPERSAMPLE * SUPERSAMPLE
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if shape(x + ox, y + oy):
                            hits += 1
                if not hits:
                    continue
                cover = hits / samples
                r, g, b, a = colour_at(x + 0.5, y + 0.5)
                a *= cover
                p = self.px[y * self.size + x]
                keep = 1.0 - a
                p[0] = r / 255.0 * a + p[0] * keep
                p[1] = g / 255.0 * a + p[1] * keep
                p[2] = b / 255.0 * a + p[2] * keep
                p[3] = a + p[3] * keep

    def rgba(self):
        """Straight-alpha RGBA bytes, top row first."""
        out = bytearray()
        for r, g, b, a in self.px:
            if a <= 0.0:
                out += b"\0\0\0\0"
                continue
            out += bytes(min(255, int(c / a * 255.0 + 0.5)) for c in (r, g, b))
            out.append(min(255, int(a * 255.0 + 0.5)))
        return bytes(out)


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if x < x0 or x >= x1 or y < y0 or y >= y1:
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def mix(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def vertical_gradient(top, bottom, y0, y1, alpha=1.0):
    return lambda x, y: mix(top, bottom, (y - y0) / (y1 - y0)) + (alpha,)


def diagonal_gradient(light, dark, x0, y0, x1, y1):
    span = (x1 - x0) + (y1 - y0)
    return lambda x, y: mix(light, dark, ((x - x0) + (y - y0)) / span) + (1.0,)


def solid(colour, alpha=1.0):
    return lambda x, y: tuple(colour) + (alpha,)


def draw(size):
    lay = LAYOUTS[size]
    canvas = Canvas(size)
    dx0, dy0, dx1, dy1 = lay["die"]
    cell, gap, margin = lay["cell"], lay["gap"], lay["margin"]
    pitch = cell + gap

    def cell_box(col, row, cols=1, rows=1):
        x = dx0 + margin + col * pitch
        y = dy0 + margin + row * pitch
        return (x, y, x + cols * pitch - gap, y + rows * pitch - gap)

    if lay["pin_len"]:
        # Contact pads along the four edges, one in line with each column and row.
        length, pin_w = lay["pin_len"], lay["pin_w"]
        r = pin_w / 4 if size > 64 else 0
        for i in range(GRID):
            box = cell_box(i, i)
            a = (box[0] + box[2] - pin_w) / 2
            b = a + pin_w
            for pin in ((a, dy0 - length, b, dy0 + 1), (a, dy1 - 1, b, dy1 + length),
                        (dx0 - length, a, dx0 + 1, b), (dx1 - 1, a, dx1 + length, b)):
                canvas.fill(rounded_rect(*pin, r), solid(PIN), pin)

    die = (dx0, dy0, dx1, dy1)
    canvas.fill(rounded_rect(*die, lay["radius"]), vertical_gradient(DIE_TOP, DIE_BOTTOM, dy0, dy1), die)

    cell_radius = 0 if size <= 32 else cell * 0.18
    masked = set()
    for c, r, w, h in DEFECTS:
        masked.update((c + i, r + j) for i in range(w) for j in range(h))

    grid = cell_box(0, 0, GRID, GRID)
    for row in range(GRID):
        for col in range(GRID):
            if (col, row) in masked:
                continue
            box = cell_box(col, row)
            canvas.fill(rounded_rect(*box, cell_radius), diagonal_gradient(CELL_LIGHT, CELL_DARK, *grid), box)
            if size >= 48:
                # Micro-lens glint in the upper left of each photosite.
                gx, gy = box[0] + cell * 0.34, box[1] + cell * 0.34
                rad = cell * 0.16
                canvas.fill(circle(gx, gy, rad), solid((255, 255, 255), 0.45 if size > 64 else 0.3),
                            (gx - rad, gy - rad, gx + rad, gy + rad))

    for c, r, w, h in DEFECTS:
        box = cell_box(c, r, w, h)
        canvas.fill(rounded_rect(*box, cell_radius), diagonal_gradient(MASK_LIGHT, MASK_DARK, *box), box)
        if size > 64:
            # Darker rim so the masked rectangle reads as one block.
            rim = max(1.0, cell * 0.08)
            inner = (box[0] + rim, box[1] + rim, box[2] - rim, box[3] - rim)
            outer_shape = rounded_rect(*box, cell_radius)
            inner_shape = rounded_rect(*inner, max(0.0, cell_radius - rim))
            canvas.fill(lambda x, y: outer_shape(x, y) and not inner_shape(x, y),
                        solid((0xB8, 0x55, 0x08), 0.8), box)
    return canvas.rgba()


def png(size, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    stride = size * 4
    raw = b"".join(b"\0" + rgba[y * stride:(y + 1) * stride] for y in range(size))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib(size, rgba):
    """BITMAPINFOHEADER, bottom-up BGRA pixels, then the 1-bit AND mask."""
    mask_stride = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         size * size * 4 + size * mask_stride, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):
        row_mask = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                row_mask[x // 8] |= 0x80 >> (x % 8)
        mask += row_mask
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    """images: list of (size, encoded image bytes)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return out + entries + blobs


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "app", "res", "Norrith.ico")
    images = []
    for size in (256, 48, 32, 16):
        rgba = draw(size)
        images.append((size, png(size, rgba) if size >= 256 else dib(size, rgba)))
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(ico(images))
    return 0


if __name__ == "__main__":
    sys.exit(main())
