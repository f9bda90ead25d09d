#!/usr/bin/env python3
"""Draws the page's home-screen icons: a crane claw over a prize on the game's night blue.

    make-icons.py OUT_DIR

Writes icon-192.png, icon-512.png and icon-maskable-512.png (the claw within the middle 80%, for
launchers that cut the icon to a shape). Exit 0 done, 2 usage.
"""
import math
import os
import struct
import sys
import zlib


def png(path, size, pixels):
    raw = b"".join(b"\0" + bytes(pixels[y * size * 4:(y + 1) * size * 4]) for y in range(size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def shade(u, v, inset, size):
    """Colour at (u, v) in 0..1 (y down), as r, g, b, a floats."""
    # Background: a rounded square of night blue with a lighter lower half (the play field).
    s = (u - 0.5) / inset + 0.5, (v - 0.5) / inset + 0.5
    top, bottom = (0.09, 0.20, 0.29), (0.16, 0.36, 0.47)
    t = max(0.0, min(1.0, v))
    col = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
    x, y = s
    layers = []
    # The rail and the crane's cable.
    layers.append((seg_dist(x, y, 0.5, 0.0, 0.5, 0.30), 0.025, (0.85, 0.86, 0.88)))
    # The claw's hub.
    layers.append((math.hypot(x - 0.5, y - 0.32) - 0.055, 0.0, (0.96, 0.80, 0.30)))
    # The two drawn arms: strokes that curve in around the prize.
    arms = [((0.5, 0.33), (0.33, 0.45), (0.30, 0.60), (0.38, 0.70)),
            ((0.5, 0.33), (0.67, 0.45), (0.70, 0.60), (0.62, 0.70))]
    for arm in arms:
        d = min(seg_dist(x, y, *arm[i], *arm[i + 1]) for i in range(len(arm) - 1))
        layers.append((d, 0.032, (0.98, 0.96, 0.90)))
    # The prize.
    layers.append((math.hypot(x - 0.5, y - 0.64) - 0.10, 0.0, (0.93, 0.36, 0.42)))
    alpha = 1.0
    for dist, half_width, colour in layers:
        cover = max(0.0, min(1.0, (half_width - dist) * size * inset + 0.5))
        col = [col[i] * (1 - cover) + colour[i] * cover for i in range(3)]
    return col + [alpha]


def draw(size, inset, rounded):
    pixels = bytearray(size * size * 4)
    samples = 1
    radius = 0.18
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    u = (px + (sx + 0.5) / samples) / size
                    v = (py + (sy + 0.5) / samples) / size
                    r, g, b, a = shade(u, v, inset, size)
                    if rounded:
                        qx, qy = max(abs(u - 0.5) - (0.5 - radius), 0), max(abs(v - 0.5) - (0.5 - radius), 0)
                        a *= max(0.0, min(1.0, (radius - math.hypot(qx, qy)) * size + 0.5))
                    acc = [acc[0] + r * a, acc[1] + g * a, acc[2] + b * a, acc[3] + a]
            n = samples * samples
            a = acc[3] / n
            i = (py * size + px) * 4
            if a > 0:
                pixels[i:i + 4] = bytes([round(255 * acc[0] / acc[3]), round(255 * acc[1] / acc[3]),
                                         round(255 * acc[2] / acc[3]), round(255 * a)])
    return pixels


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip(), file=sys.stderr if len(sys.argv) != 2 else sys.stdout)
        return 0 if len(sys.argv) == 2 else 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, size, inset, rounded in (("icon-192.png", 192, 1.0, True), ("icon-512.png", 512, 1.0, True),
                                       ("icon-maskable-512.png", 512, 0.8, False)):
        png(os.path.join(out, name), size, draw(size, inset, rounded))
        print(f"make-icons: {name}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
