#!/usr/bin/python3
"""Real sensors' frames, from Debian's packages, as 16-bit PGM frames.

real_frames.py OUT_DIR writes:
  ccd.pgm            the CCD frame (536 x 520, 150 s, with pre- and overscan), as it is
  flat.pgm           the raw flat trimmed of its overscan (columns 50 to 2097, rows 0 to 2039), halved
  flat-bias.pgm      a dark at the flat's bias level (its overscan's median, halved), same size
  flat-full.pgm      the raw flat untrimmed (2148 x 2052), halved, and flat-full-bias.pgm
  flat-clipped.pgm   the trimmed flat clipped at 65535 instead of halved, and flat-clipped-bias.pgm
  border.pgm         a camera's masked border (columns 0 to 73 of its raw sensor): one dark frame
Exit status 3, with the missing package named on standard error, when a
package is not installed; 1 for any other fault.
"""
import os
import subprocess
import sys

CCD = "/usr/lib/python3/dist-packages/ccdproc/tests/data/a8280271.fits"
FLAT = "/usr/lib/eso-midas/22FEB/test/prim/NOT.fits"
PHOTO = "/usr/share/doc/rawtran/IMG_5952.CR2"


def missing(package):
    print("missing: " + package, file=sys.stderr)
    sys.exit(3)


try:
    import numpy as np
except ImportError:
    missing("python3-numpy")
try:
    from astropy.io import fits
except ImportError:
    missing("python3-astropy")


def write_pgm(path, image):
    image = np.asarray(image)
    if image.min() < 0 or image.max() > 65535:
        sys.exit("real_frames.py: " + path + " does not fit 16 bits")
    height, width = image.shape
    with open(path, "wb") as out:
        out.write(b"P5\n%d %d\n65535\n" % (width, height))
        out.write(image.astype(">u2").tobytes())


def read_pgm(data):
    magic, size, maxval, pixels = data.split(b"\n", 3)
    width, height = map(int, size.split())
    if magic != b"P5" or int(maxval) != 65535:
        sys.exit("real_frames.py: dcraw gave no 16-bit PGM")
    return np.frombuffer(pixels[: 2 * width * height], dtype=">u2").reshape(height, width)


def main(out):
    for path, package in ((CCD, "python3-ccdproc"), (FLAT, "eso-midas-testdata"), (PHOTO, "rawtran-doc")):
        if not os.path.exists(path):
            missing(package)
    with fits.open(CCD) as hdus:
        write_pgm(os.path.join(out, "ccd.pgm"), hdus[0].data.astype(np.int64))

    with fits.open(FLAT) as hdus:
        raw = hdus[1].data.astype(np.int64)
    bias = float(np.median(raw[:, 2:52]))  # its overscan, BIASSEC [3:52,1:2052]
    trimmed = raw[0:2040, 50:2098]
    for name, image, level in (
        ("flat", trimmed // 2, bias / 2),
        ("flat-full", raw // 2, bias / 2),
        ("flat-clipped", np.minimum(trimmed, 65535), bias),
    ):
        write_pgm(os.path.join(out, name + ".pgm"), image)
        write_pgm(os.path.join(out, name + "-bias.pgm"), np.full(image.shape, round(level), dtype=np.int64))

    try:
        photo = subprocess.run(["dcraw", "-E", "-4", "-c", PHOTO], check=True, capture_output=True).stdout
    except FileNotFoundError:
        missing("dcraw")
    write_pgm(os.path.join(out, "border.pgm"), read_pgm(photo)[:, 0:74].astype(np.int64))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: real_frames.py OUT_DIR")
    main(sys.argv[1])
