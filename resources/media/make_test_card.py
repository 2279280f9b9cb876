#!/usr/bin/env python3
"""Writes the media server's test card (the picture a new installation plays when the operator
declines the basic media download): a 768 x 576 card with a grid, a centre circle holding colour
bars, a grey staircase and fine gratings, and a centre cross, each part for lining up and
adjusting a projector. Run from this folder: python3 make_test_card.py"""
import math, struct, zlib

W, H = 768, 576
GRID = 48
pixels = [[(60, 60, 60)] * W for _ in range(H)]

def fill(x0, y0, x1, y1, colour, inside=None):
    for y in range(max(0, y0), min(H, y1)):
        row = pixels[y]
        for x in range(max(0, x0), min(W, x1)):
            if inside is None or inside(x, y):
                row[x] = colour

cx, cy, radius = W // 2, H // 2, 240
def in_circle(x, y): return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius

# The grid over the whole card: white lines every 48 pixels, two wide.
for y in range(H):
    for x in range(W):
        if x % GRID in (0, 1) or y % GRID in (0, 1):
            pixels[y][x] = (235, 235, 235)
# Corner blocks for the edges of the picture.
for (x0, y0) in ((0, 0), (W - GRID, 0), (0, H - GRID), (W - GRID, H - GRID)):
    fill(x0, y0, x0 + GRID, y0 + GRID, (235, 235, 235))

# Inside the circle, top to bottom: colour bars, a grey staircase, gratings, a black and white band.
top = cy - radius
bars = [(235, 235, 235), (235, 235, 16), (16, 235, 235), (16, 235, 16), (235, 16, 235), (235, 16, 16), (16, 16, 235), (16, 16, 16)]
band = (2 * radius) // 6
fill(cx - radius, top, cx + radius, top + band, (16, 16, 16), in_circle)
for i, colour in enumerate(bars):
    x0 = cx - radius + i * (2 * radius) // len(bars)
    x1 = cx - radius + (i + 1) * (2 * radius) // len(bars)
    fill(x0, top + band, x1, top + 2 * band, colour, in_circle)
for i in range(6):
    level = 16 + i * (235 - 16) // 5
    x0 = cx - radius + i * (2 * radius) // 6
    x1 = cx - radius + (i + 1) * (2 * radius) // 6
    fill(x0, top + 2 * band, x1, top + 3 * band, (level, level, level), in_circle)
for i, period in enumerate((8, 6, 4, 3, 2)):
    x0 = cx - radius + i * (2 * radius) // 5
    x1 = cx - radius + (i + 1) * (2 * radius) // 5
    for x in range(x0, x1):
        shade = 235 if (x // (period // 2 or 1)) % 2 == 0 else 16
        fill(x, top + 3 * band, x + 1, top + 4 * band, (shade, shade, shade), in_circle)
fill(cx - radius, top + 4 * band, cx, top + 5 * band, (235, 235, 235), in_circle)
fill(cx, top + 4 * band, cx + radius, top + 5 * band, (16, 16, 16), in_circle)
fill(cx - radius, top + 5 * band, cx + radius, cy + radius + 1, (128, 128, 128), in_circle)
# The circle's rim and the centre cross.
for y in range(H):
    for x in range(W):
        d = math.hypot(x - cx, y - cy)
        if radius - 2 <= d <= radius + 1:
            pixels[y][x] = (235, 235, 235)
fill(cx - 60, cy - 1, cx + 60, cy + 1, (235, 235, 235))
fill(cx - 1, cy - 60, cx + 1, cy + 60, (235, 235, 235))

def png(path):
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in pixels)
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

png('036_Philips_PM5544.png')
