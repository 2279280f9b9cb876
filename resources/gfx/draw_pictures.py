#!/usr/bin/env python3
"""Draws the panel's pictures (plain shapes, no artwork from elsewhere) into this folder.

The painter only ever scales them into fixed rectangles, so their sizes are free. Run it again after
changing a shape; the PNG files are kept in the tree so a build needs no Python.
"""
import colorsys
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)
    return data


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def rgba(c, alpha=255):
    return bytes((c[0], c[1], c[2], alpha))


def button(x, y, w=64, h=48):
    # A grey key cap: dark rim, face lighter at the top.
    if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
        return rgba((40, 40, 40))
    return rgba(mix((120, 120, 120), (80, 80, 80), y / h))


def dial(x, y, size=64):
    dx, dy = x - size / 2 + 0.5, y - size / 2 + 0.5
    r = math.hypot(dx, dy)
    if r > size / 2 - 1:
        return rgba((0, 0, 0), 0)
    if abs(dx) < 2.5 and dy < 0 and r > size / 2 - 14:
        return rgba((240, 240, 240))   # the marker at the top
    if r > size / 2 - 5:
        return rgba((110, 110, 110))
    return rgba((48, 48, 48))


def encoder_wheel(light_on_left):
    def pixel(x, y, w=40, h=120):
        t = x / (w - 1)
        shade = 1 - t if light_on_left else t
        base = mix((10, 30, 90), (70, 130, 230), shade)
        if (y // 6) % 2 == 0:
            base = mix(base, (0, 0, 0), 0.35)   # the ribs
        return rgba(base)
    return pixel


def fader_track(x, y, w=6, h=64):
    if x == 0 or x == w - 1:
        return rgba((90, 90, 90))
    return rgba((10, 10, 10))


def fader_knob(x, y, w, h):
    if x == 0 or y == 0 or x == w - 1 or y == h - 1:
        return rgba((60, 60, 60))
    if abs(y - (h - 1) / 2) < 1:
        return rgba((255, 255, 255))   # the level line
    return rgba((200, 200, 200))


def logo(background, ring, bars):
    # A ring opening to the right, three beams coming out of it.
    def pixel(x, y, w=142, h=68):
        cx, cy = 34, h / 2
        dx, dy = x - cx, y - cy
        r = math.hypot(dx, dy)
        if 16 <= r <= 24 and not (dx > 0 and abs(dy) < 9):
            return rgba(ring)
        for i in range(3):
            x0 = 62 + 24 * i
            if x0 <= x < x0 + 14 and 14 + 4 * i <= y < h - 14 - 4 * i:
                return rgba(bars)
        return rgba(background)
    return pixel


def icon(size=32):
    def pixel(x, y):
        dx, dy = x - size / 2 + 0.5, y - size / 2 + 0.5
        r = math.hypot(dx, dy)
        if 8 <= r <= 13 and not (dx > 0 and abs(dy) < 5):
            return rgba((240, 150, 30))
        return rgba((0, 0, 0), 0)
    return pixel


def hue_rgb(h, s=1.0, l=0.5):
    # The standard HSL to RGB, as the COLOUR window maps a point of its strip to a colour.
    q = l * (1 + s) if l < 0.5 else l + s - l * s
    p = 2 * l - q
    out = []
    for t in (h + 1 / 3, h, h - 1 / 3):
        t = t % 1.0
        if 6 * t < 1:
            f = p + (q - p) * 6 * t
        elif 2 * t < 1:
            f = q
        elif 3 * t < 2:
            f = p + (q - p) * (2 / 3 - t) * 6
        else:
            f = p
        out.append(int(255 * f))
    return tuple(out)


def hue_strip(x, y, w=360, h=8):
    # Hue 0 to 1 from left to right, full saturation.
    return rgba(hue_rgb(x / w))


def hue_field(x, y, w=360, h=100):
    # Hue from left to right, full saturation at the top down to grey at the bottom.
    return rgba(hue_rgb(x / w, 1 - y / h))


def colour_wheel(x, y, size=256):
    # The colour picker's wheel: hue round the circle, 0 to the right and growing
    # counter-clockwise, saturation from the white centre outward, value full; 5 pixels of margin.
    radius = size / 2 - 5
    dx, dy = x + 0.5 - size / 2, size / 2 - (y + 0.5)
    s = math.hypot(dx, dy) / radius
    if s > 1:
        return rgba((0, 0, 0), 0)
    h = (math.atan2(dy, dx) / (2 * math.pi)) % 1.0
    return rgba(tuple(int(255 * c) for c in colorsys.hsv_to_rgb(h, s, 1.0)))


def colour_square(x, y, size=256):
    # The same field as a square: hue from left to right, saturation from the bottom up.
    if x < 5 or y < 5 or x >= size - 5 or y >= size - 5:
        return rgba((0, 0, 0), 0)
    h = min((x + 0.5 - 5) / (size - 10), 0.9999)
    s = min(max(1 - (y + 0.5 - 5) / (size - 10), 0.0), 1.0)
    return rgba(tuple(int(255 * c) for c in colorsys.hsv_to_rgb(h, s, 1.0)))


def main():
    gfx = HERE
    png(os.path.join(gfx, "button.png"), 64, 48, button)
    png(os.path.join(gfx, "execencdial.png"), 64, 64, dial)
    png(os.path.join(gfx, "encoderfullleftblue.png"), 40, 120, encoder_wheel(False))
    png(os.path.join(gfx, "encoderfullrightblue.png"), 40, 120, encoder_wheel(True))
    png(os.path.join(gfx, "encodersmallleftblue.png"), 40, 120, encoder_wheel(False))
    png(os.path.join(gfx, "encodersmallrightblue.png"), 40, 120, encoder_wheel(True))
    png(os.path.join(gfx, "fadertrack.png"), 6, 64, fader_track)
    png(os.path.join(gfx, "faderknob.png"), 48, 36, lambda x, y: fader_knob(x, y, 48, 36))
    png(os.path.join(gfx, "faderknobsmall.png"), 18, 26, lambda x, y: fader_knob(x, y, 18, 26))
    png(os.path.join(gfx, "PanelLogo.png"), 142, 68, logo((24, 60, 144), (240, 150, 30), (255, 255, 255)))
    png(os.path.join(gfx, "PanelLogoBlack.png"), 142, 68, logo((0, 0, 0), (240, 150, 30), (200, 200, 200)))
    png(os.path.join(gfx, "PanelLogoFull.png"), 142, 68, logo((0, 0, 0), (240, 150, 30), (255, 255, 255)))
    png(os.path.join(gfx, "PanelLogoHalvard.png"), 142, 68, logo((0, 0, 0), (40, 170, 220), (255, 255, 255)))
    png(os.path.join(gfx, "row.png"), 360, 8, hue_strip)
    png(os.path.join(gfx, "full.png"), 360, 100, hue_field)
    png(os.path.join(gfx, "colourwheel.png"), 256, 256, colour_wheel)
    png(os.path.join(gfx, "coloursquare.png"), 256, 256, colour_square)
    # The window icon: one PNG image inside an ICO directory.
    image = png(os.path.join(HERE, "..", "images", "corvane3.png"), 32, 32, icon())
    os.remove(os.path.join(HERE, "..", "images", "corvane3.png"))
    with open(os.path.join(HERE, "..", "images", "corvane3.ico"), "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(image), 6 + 16))
        f.write(image)


if __name__ == "__main__":
    main()
