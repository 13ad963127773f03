#!/usr/bin/python3
# Prints a digest of a rectangle of a window's picture as xwd wrote it (ZPixmap, 32 bits a pixel, as
# on Xvfb's 24-bit screens), so that a script can tell whether that part of the window changed.
#   window-region.py CAPTURE.xwd X Y WIDTH HEIGHT
import hashlib
import struct
import sys

data = open(sys.argv[1], "rb").read()
header = struct.unpack(">25I", data[:100])
header_size, width, height, bits_per_pixel, bytes_per_line, colours = \
    header[0], header[4], header[5], header[11], header[12], header[19]
assert bits_per_pixel == 32, "expected 32 bits a pixel, not %d" % bits_per_pixel
x, y, w, h = (int(v) for v in sys.argv[2:6])
assert 0 <= x and x + w <= width and 0 <= y and y + h <= height, "the rectangle leaves the %dx%d window" % (width, height)
pixels = data[header_size + colours * 12:]
digest = hashlib.sha256()
for row in range(y, y + h):
    digest.update(pixels[row * bytes_per_line + x * 4: row * bytes_per_line + (x + w) * 4])
print(digest.hexdigest())
