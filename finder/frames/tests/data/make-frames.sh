#!/usr/bin/env bash
# Makes the small image files the WIC tests read: one 16-bit and one 8-bit
# grey pattern as PGM, and the same patterns as PNG, TIFF (uncompressed, LZW,
# deflate) and BMP, written by ImageMagick. Run from this folder; the files
# are committed, so the tests need no ImageMagick.
set -euo pipefail

python3 - <<'PY'
width, height = 37, 23
def pattern(maxval, shift=0):
    return [(x * 2971 + y * 40503 + x * y * 17 + shift) % (maxval + 1) for y in range(height) for x in range(width)]
with open("grey16.pgm", "wb") as f:
    f.write(b"P5\n%d %d\n65535\n" % (width, height))
    for v in pattern(65535):
        f.write(bytes([v >> 8, v & 0xFF]))
# The 16-bit pattern's high bytes: what 8 bits per channel keep of it.
with open("grey16-high.pgm", "wb") as f:
    f.write(b"P5\n%d %d\n255\n" % (width, height))
    f.write(bytes(v >> 8 for v in pattern(65535)))
# Three pages of a stack, each its own shift of the pattern.
for page in (1, 2, 3):
    with open("page%d.pgm" % page, "wb") as f:
        f.write(b"P5\n%d %d\n65535\n" % (width, height))
        for v in pattern(65535, page * 1009):
            f.write(bytes([v >> 8, v & 0xFF]))
with open("grey8.pgm", "wb") as f:
    f.write(b"P5\n%d %d\n255\n" % (width, height))
    f.write(bytes(pattern(255)))
PY

for depth in 16 8; do
  convert grey$depth.pgm -depth $depth -define png:color-type=0 grey$depth.png
  convert grey$depth.pgm -depth $depth -compress none grey$depth-none.tif
  convert grey$depth.pgm -depth $depth -compress lzw grey$depth-lzw.tif
  convert grey$depth.pgm -depth $depth -compress zip grey$depth-deflate.tif
done
# BMP has no grey format: 24-bit colour, and 8-bit with a grey palette (undithered, so exact).
convert grey8.pgm -type truecolor bmp3:rgb24.bmp
convert grey8.pgm +dither -type palette bmp3:palette8.bmp  # RLE8, 256 greys
# A 48-bit colour PNG, to see what the converter makes of deep colour.
convert grey16.pgm -depth 16 -type truecolor -define png:color-type=2 rgb48.png
# Byte order most significant first, and a file of two images.
convert grey16.pgm -depth 16 -define tiff:endian=msb -compress none grey16-msb.tif
convert grey8.pgm grey8.pgm two-pages.tif
# Deep colour and grey with alpha, all opaque: read at 16 bits, grey exact.
convert grey16.pgm -depth 16 -type truecolor -compress none rgb48.tif
convert grey16.pgm -depth 16 -type truecolormatte -alpha opaque -compress none rgba64.tif
convert grey16.pgm -depth 16 -type truecolormatte -alpha opaque -define png:color-type=6 rgba64.png
convert grey16.pgm -depth 16 -alpha opaque -type grayscalematte -define png:color-type=4 greyalpha16.png
convert grey16.pgm -depth 16 -alpha opaque -type grayscalematte -compress none greyalpha16.tif
# Stacks: three good pages; a second page of another size; of another depth.
convert page1.pgm page2.pgm page3.pgm -depth 16 -compress none stack3.tif
convert page1.pgm \( page2.pgm -crop 36x23+0+0 +repage \) -depth 16 -compress none stack-size.tif
convert \( page1.pgm -depth 16 \) \( grey8.pgm -depth 8 \) -compress none stack-depth.tif
# Colour that is no raw sensor data: channels that differ (8 and 16 bits,
# with and without alpha), and a JPEG of the grey pattern.
convert grey8.pgm \( grey8.pgm -negate \) grey8.pgm -combine -type truecolor -define png:color-type=2 rgb8-colour.png
convert grey16.pgm \( grey16.pgm -negate \) grey16.pgm -combine -depth 16 -type truecolor -compress none rgb48-colour.tif
convert grey8.pgm \( grey8.pgm -negate \) grey8.pgm -combine -alpha opaque -type truecolormatte -define png:color-type=6 rgba32-colour.png
convert grey8.pgm -quality 95 grey8.jpg
