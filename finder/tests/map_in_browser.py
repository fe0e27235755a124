#!/usr/bin/env python3
"""Opens a map with kept, found and dropped entries in headless Chromium and
checks the picture: each entry's colour at its place, over the sensor's
outline. A file that is not XML shows an error page instead and fails here.

    map_in_browser.py MAP_SAMPLE CHROMIUM WORK_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib

SVG = "{http://www.w3.org/2000/svg}"
OUTLINE = (0x1B, 0x1B, 0x1B)
TABLE_OPACITY = 0.75   # entries of the table: kept and found
DROPPED_OPACITY = 0.3  # finds left out, drawn lighter
TOLERANCE = 6


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError("PNG kind not read: depth %d colour %d interlace %d" % (depth, colour, interlace))
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def blend(colour, opacity):
    return tuple(round(opacity * c + (1 - opacity) * b) for c, b in zip(colour, OUTLINE))


def main():
    sample, chromium, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    svg_path, entries_path, png_path = (os.path.join(work, n) for n in ("map.svg", "entries.txt", "map.png"))
    subprocess.run([sample, svg_path, entries_path], check=True)

    # Geometry and legend only; the picture is the browser's.
    root = ElementTree.parse(svg_path).getroot()
    width, height = round(float(root.get("width"))), round(float(root.get("height")))
    rects = root.findall(SVG + "rect")
    outlines = [r for r in rects if r.get("fill") == "#1b1b1b"]
    legend = {}
    children = list(root)
    for i, child in enumerate(children[:-1]):
        following = children[i + 1]
        if child.tag == SVG + "rect" and child.get("width") == "12" and following.tag == SVG + "text":
            legend[following.text] = hex_colour(child.get("fill"))
    sensor_width, sensor_height = 400, 300

    command = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + os.path.join(work, "profile"), "--hide-scrollbars",
               "--force-device-scale-factor=1", "--window-size=%d,%d" % (width, height),
               "--screenshot=" + png_path, "file://" + os.path.abspath(svg_path)]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240)
    shot_width, shot_height, pixels = read_png(png_path)

    failures = []

    def check(x, y, expected, what):
        got = pixels[int(y)][int(x)]
        if any(abs(g - e) > TOLERANCE for g, e in zip(got, expected)):
            failures.append("%s at (%d, %d): %s, expected %s" % (what, x, y, got, expected))

    if (shot_width, shot_height) != (width, height):
        failures.append("screenshot %dx%d, map %dx%d" % (shot_width, shot_height, width, height))
    if len(outlines) != 2:
        failures.append("%d sensor outlines, expected 2" % len(outlines))
    else:
        # A point of each outline that no entry is near.
        for outline in outlines:
            ox, oy = float(outline.get("x")), float(outline.get("y"))
            check(ox + 0.02 * float(outline.get("width")), oy + 0.9 * float(outline.get("height")), OUTLINE, "outline")
        for line in open(entries_path):
            fields = line.split()
            role, kind = fields[0], (None if fields[0] == "kept" else fields[1])
            x, y, w, h = (int(v) for v in fields[-4:])
            outline = outlines[1 if role == "dropped" else 0]
            ox, oy = float(outline.get("x")), float(outline.get("y"))
            scale = float(outline.get("width")) / sensor_width
            cx, cy = ox + (x + w / 2) * scale, oy + (y + h / 2) * scale
            colour = legend.get("kept" if role == "kept" else kind)
            if colour is None:
                failures.append("no legend for " + line.strip())
                continue
            check(cx, cy, blend(colour, DROPPED_OPACITY if role == "dropped" else TABLE_OPACITY), line.strip())
    if failures:
        print("\n".join(failures))
        return 1
    print("checked %d entries and 2 outlines in a %dx%d screenshot" % (sum(1 for _ in open(entries_path)), width, height))
    return 0


if __name__ == "__main__":
    sys.exit(main())
