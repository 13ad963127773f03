#!/usr/bin/python3
# Draws the installer's welcome and finish picture (164 x 314, the size NSIS's pages show) in the
# instrument's colours: the icon's saw wave (green) under the resonant peak of its filter (pink)
# on the editor's dark panel, as packaging/linux/brelvanix.svg draws them.
#   wizard-bitmap.py OUT.bmp
import math
import struct
import sys

width, height = 164, 314
panel, edge = (0x22, 0x2B, 0x19), (0x3B, 0x4A, 0x2A)
pink, green = (0xFF, 0x2F, 0x92), (0xB6, 0xFF, 0x1F)

# The icon's two strokes (its 256-unit box), the curve of the peak as points along its quadratics.
def quadratic(p0, p1, p2, steps=24):
    return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
             (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1])
            for t in (i / steps for i in range(steps + 1))]

peak = [(34, 112), (130, 110)] + quadratic((130, 110), (160, 106), (172, 56)) \
    + quadratic((172, 56), (184, 106), (200, 132)) + [(222, 150)]
saw = [(36, 208), (96, 156), (96, 208), (156, 156), (156, 208), (216, 156), (216, 208)]

# Placed across the picture's width, a little above its middle.
scale = (width - 36) / 200.0
def place(points):
    return [(14 + (x - 28) * scale, 80 + (y - 40) * scale) for x, y in points]
strokes = [(place(peak), pink), (place(saw), green)]
half = 11 * scale / 2

def distance(px, py, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))

pixels = []
for y in range(height):
    row = []
    for x in range(width):
        colour = edge if x >= width - 3 else panel
        for points, stroke in strokes:
            d = min(distance(x + 0.5, y + 0.5, points[i], points[i + 1]) for i in range(len(points) - 1))
            cover = max(0.0, min(1.0, half + 0.5 - d))  # one pixel of soft edge
            if cover > 0:
                colour = tuple(round(c + (s - c) * cover) for c, s in zip(colour, stroke))
        row.append(colour)
    pixels.append(row)

# A bottom-up 24-bit BMP, rows padded to four bytes.
stride = (width * 3 + 3) & ~3
body = b"".join(b"".join(bytes((b, g, r)) for r, g, b in row).ljust(stride, b"\0") for row in reversed(pixels))
with open(sys.argv[1], "wb") as out:
    out.write(b"BM" + struct.pack("<IHHI", 54 + len(body), 0, 0, 54))
    out.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0))
    out.write(body)
