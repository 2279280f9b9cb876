#!/usr/bin/env python3
"""Draws the visualiser panes' tool-bar icons (plain line glyphs of our own) into this folder.

Each icon is a list of shapes in a unit square, drawn by distance so the edges are smooth at every
size. The PNG files are kept in the tree, so a build needs no Python; run this again after changing
a glyph. Sizes: 32, 64 and 128 pixels, each also at double resolution (@2x) for dense screens.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
INK = (48, 58, 70)
BLUE = (38, 118, 214)
RED = (204, 40, 40)
STROKE = 0.075


def png(path, size, pixel):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


# Shapes: each gives the signed distance of a point (negative inside) in unit coordinates.
def segment(ax, ay, bx, by, width=STROKE):
    def d(px, py):
        vx, vy, wx, wy = bx - ax, by - ay, px - ax, py - ay
        t = max(0.0, min(1.0, (wx * vx + wy * vy) / (vx * vx + vy * vy or 1e-9)))
        return math.hypot(wx - t * vx, wy - t * vy) - width / 2
    return d


def polyline(points, width=STROKE, closed=False):
    pairs = list(zip(points, points[1:] + (points[:1] if closed else [])))
    parts = [segment(a[0], a[1], b[0], b[1], width) for a, b in pairs]
    return lambda px, py: min(p(px, py) for p in parts)


def ring(cx, cy, r, width=STROKE, start=None, end=None):
    def d(px, py):
        if start is not None:
            a = math.degrees(math.atan2(py - cy, px - cx)) % 360
            if not (start <= a <= end if start <= end else (a >= start or a <= end)):
                ends = [(cx + r * math.cos(math.radians(t)), cy + r * math.sin(math.radians(t))) for t in (start, end)]
                return min(math.hypot(px - ex, py - ey) for ex, ey in ends) - width / 2
        return abs(math.hypot(px - cx, py - cy) - r) - width / 2
    return d


def disc(cx, cy, r):
    return lambda px, py: math.hypot(px - cx, py - cy) - r


def polygon(points):
    def d(px, py):
        inside = False
        best = 1e9
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > py) != (by > py) and px < (bx - ax) * (py - ay) / (by - ay) + ax:
                inside = not inside
            best = min(best, segment(ax, ay, bx, by, 0)(px, py))
        return -best if inside else best
    return d


def rect(x0, y0, x1, y1, width=STROKE):
    return polyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], width, closed=True)


def arrow_head(tx, ty, angle, length=0.16):
    a = math.radians(angle)
    back = (tx - length * math.cos(a), ty - length * math.sin(a))
    side = (math.cos(a + math.pi / 2) * length * 0.6, math.sin(a + math.pi / 2) * length * 0.6)
    return polygon([(tx, ty), (back[0] + side[0], back[1] + side[1]), (back[0] - side[0], back[1] - side[1])])


def arrow(ax, ay, bx, by, colour=INK):
    angle = math.degrees(math.atan2(by - ay, bx - ax))
    return [(segment(ax, ay, bx - 0.08 * math.cos(math.radians(angle)), by - 0.08 * math.sin(math.radians(angle))), colour),
            (arrow_head(bx, by, angle), colour)]


def cube(x, y, s, depth, colour=INK):
    dx, dy = depth, -depth
    front = [(x, y), (x + s, y), (x + s, y + s), (x, y + s)]
    back = [(px + dx, py + dy) for px, py in front]
    edges = [(front[i], back[i]) for i in (0, 1, 2)]
    shapes = [(polyline(front, closed=True), colour), (polyline([back[3], back[0], back[1], back[2], front[2]]), colour)]
    shapes += [(segment(a[0], a[1], b[0], b[1]), colour) for a, b in edges]
    return shapes


def brackets(inset, length, colour=INK):
    lo, hi = inset, 1 - inset
    out = []
    for cx, cy, sx, sy in ((lo, lo, 1, 1), (hi, lo, -1, 1), (hi, hi, -1, -1), (lo, hi, 1, -1)):
        out.append((polyline([(cx + sx * length, cy), (cx, cy), (cx, cy + sy * length)]), colour))
    return out


def crosshair(colour):
    return [(segment(0.5, 0.06, 0.5, 0.3), colour), (segment(0.5, 0.7, 0.5, 0.94), colour),
            (segment(0.06, 0.5, 0.3, 0.5), colour), (segment(0.7, 0.5, 0.94, 0.5), colour)]


def fixture(x, y, s, colour=INK):
    # A moving head from above: the yoke's bracket and the round head in it.
    return [(polyline([(x, y + s * 0.15), (x, y + s), (x + s, y + s), (x + s, y + s * 0.15)]), colour),
            (disc(x + s / 2, y + s * 0.5, s * 0.3), colour)]


ICONS = {
    "MoveCamera": arrow(0.5, 0.5, 0.5, 0.06) + arrow(0.5, 0.5, 0.5, 0.94) + arrow(0.5, 0.5, 0.06, 0.5) +
                  arrow(0.5, 0.5, 0.94, 0.5) + [(disc(0.5, 0.5, 0.09), BLUE)],
    "SelectFixtures": fixture(0.1, 0.1, 0.55) + [(polygon([(0.52, 0.5), (0.52, 0.95), (0.64, 0.83), (0.74, 0.97),
                                                            (0.82, 0.92), (0.72, 0.79), (0.88, 0.77)]), BLUE)],
    "SelectElements": [(ring(0.28, 0.28, 0.15), INK), (ring(0.72, 0.28, 0.15), INK), (ring(0.28, 0.72, 0.15), INK),
                       (disc(0.72, 0.72, 0.19), BLUE)],
    "DesignMode": [(polygon([(0.72, 0.1), (0.9, 0.28), (0.36, 0.82), (0.18, 0.64)]), BLUE),
                   (polygon([(0.18, 0.64), (0.36, 0.82), (0.1, 0.9)]), INK),
                   (segment(0.1, 0.95, 0.9, 0.95, 0.05), INK)],
    "ProjPers": cube(0.14, 0.34, 0.5, 0.2) + [(disc(0.39, 0.59, 0.07), BLUE)],
    "ProjTop": [(rect(0.12, 0.3, 0.88, 0.9), INK), (disc(0.5, 0.6, 0.12), BLUE)] + arrow(0.5, 0.02, 0.5, 0.26, BLUE),
    "ProjFront": [(segment(0.06, 0.86, 0.94, 0.86), INK), (rect(0.3, 0.28, 0.7, 0.86), INK),
                  (disc(0.5, 0.56, 0.1), BLUE)],
    "ProjSide": [(segment(0.06, 0.86, 0.94, 0.86), INK), (rect(0.14, 0.28, 0.54, 0.86), INK)] +
                arrow(0.96, 0.57, 0.66, 0.57, BLUE),
    "ProjFree": cube(0.2, 0.4, 0.42, 0.16) + [(ring(0.5, 0.5, 0.43, STROKE, 200, 330), BLUE),
                                              (arrow_head(0.88, 0.3, 75), BLUE)],
    "ResetView": [(ring(0.5, 0.52, 0.34, STROKE * 1.2, 300, 240), INK), (arrow_head(0.62, 0.2, 5, 0.2), INK),
                  (disc(0.5, 0.52, 0.08), BLUE)],
    "WholePlot": brackets(0.1, 0.25) + [(rect(0.3, 0.3, 0.7, 0.7, STROKE * 0.8), BLUE)],
    "FitToSelected": brackets(0.1, 0.25) + [(disc(0.42, 0.45, 0.09), BLUE), (disc(0.6, 0.6, 0.09), BLUE)],
    "Target": crosshair(INK) + [(ring(0.5, 0.5, 0.3), RED), (disc(0.5, 0.5, 0.09), RED)],
    "TempTarget": crosshair(INK) + [(ring(0.5, 0.5, 0.3, STROKE, 20, 70), RED), (ring(0.5, 0.5, 0.3, STROKE, 110, 160), RED),
                                    (ring(0.5, 0.5, 0.3, STROKE, 200, 250), RED), (ring(0.5, 0.5, 0.3, STROKE, 290, 340), RED),
                                    (disc(0.5, 0.5, 0.09), RED)],
    "HideToolbar": [(rect(0.08, 0.1, 0.92, 0.32), INK), (disc(0.24, 0.21, 0.05), BLUE), (disc(0.42, 0.21, 0.05), BLUE)] +
                   arrow(0.5, 0.9, 0.5, 0.44),
}


def draw(name, shapes, size):
    scale = 1.0 / size

    def pixel(x, y):
        px, py = (x + 0.5) * scale, (y + 0.5) * scale
        r = g = b = a = 0.0
        for shape, colour in shapes:
            cover = max(0.0, min(1.0, 0.5 - shape(px, py) * size))
            if cover <= 0:
                continue
            # Later shapes lie over earlier ones.
            r = colour[0] * cover + r * (1 - cover)
            g = colour[1] * cover + g * (1 - cover)
            b = colour[2] * cover + b * (1 - cover)
            a = cover + a * (1 - cover)
        if a <= 0:
            return (0, 0, 0, 0)
        return (int(r / a + 0.5), int(g / a + 0.5), int(b / a + 0.5), int(a * 255 + 0.5))

    return pixel


# The program's window icon: a lamp over a stage floor lit by its beam.
WINDOW_ICON = [(polygon([(0.42, 0.3), (0.58, 0.3), (0.86, 0.84), (0.14, 0.84)]), (250, 214, 90)),
               (rect(0.34, 0.08, 0.66, 0.3, STROKE * 1.4), INK), (segment(0.06, 0.88, 0.94, 0.88, STROKE * 1.4), INK)]


def ico(path, sizes, shapes):
    """An icon file of PNG images, one per size."""
    images = []
    for size in sizes:
        png(path, size, draw("window", shapes, size))
        with open(path, "rb") as f:
            images.append((size, f.read()))
    offset = 6 + 16 * len(images)
    head = struct.pack("<HHH", 0, 1, len(images))
    for size, data in images:
        head += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(head + b"".join(data for _, data in images))


def main():
    ico(os.path.join(HERE, "quillon.ico"), (32, 64), WINDOW_ICON)
    for name, shapes in ICONS.items():
        for size in (32, 64, 128):
            png(os.path.join(HERE, "%s%d.png" % (name, size)), size, draw(name, shapes, size))
            png(os.path.join(HERE, "%s%d@2x.png" % (name, size)), size * 2, draw(name, shapes, size * 2))


if __name__ == "__main__":
    main()
