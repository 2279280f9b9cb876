#!/usr/bin/env python3
"""Draws the three speaker pictures an audio-only layer shows as its thumbnail (plain shapes).

100 x 100 pixels each: the size of a layer thumbnail. speakerN.png has N sound waves, so showing
them in turn animates the speaker. The PNG files are kept in the tree so a build needs no Python.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 100


def png(path, pixel):
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def speaker(x, y):
    # The magnet (a box) and the cone (a trapezium opening to the right), centred on y = 50.
    if 18 <= x < 32 and 38 <= y < 62:
        return True
    if 32 <= x < 50:
        half = 12 + (x - 32) * 16 / 18
        return abs(y + 0.5 - 50) <= half
    return False


def waves(count):
    def pixel(x, y):
        if speaker(x, y):
            return (230, 230, 230, 255)
        dx, dy = x + 0.5 - 44, y + 0.5 - 50
        r = math.hypot(dx, dy)
        if dx > 0 and abs(math.degrees(math.atan2(dy, dx))) < 45:
            for i in range(count):
                if abs(r - (18 + 12 * (i + 1))) < 2.5:
                    return (120, 220, 120, 255)
        return (0, 0, 0, 255)
    return pixel


for n in (1, 2, 3):
    png(os.path.join(HERE, "speaker%d.png" % n), waves(n))
