#!/usr/bin/env python3
"""Makes the sample bundles' picture and sound (standard library only), so nothing is copied in:
images/wood.png, a 64x64 wooden crate face, and sounds/chime.wav, a soft two-note chime.
Run from anywhere; the output is the same bytes every time."""
import math
import os
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def crate(x, y):
    n = 64
    edge = min(x, y, n - 1 - x, n - 1 - y)
    if edge < 1:
        return (60, 36, 18, 255)  # dark outline
    if edge < 6:
        return (150, 96, 48, 255)  # frame
    # The diagonal brace, then planks with a little grain.
    if abs(x - y) < 4 or abs(x + y - (n - 1)) < 4:
        return (160, 104, 54, 255)
    plank = (y // 13) % 2
    grain = int(8 * math.sin(x * 0.35 + y * 0.05 + plank))
    base = (196, 138, 76) if plank else (184, 126, 68)
    if y % 13 == 0:
        return (120, 76, 38, 255)  # gap between planks
    return (base[0] + grain, base[1] + grain, base[2] + grain // 2, 255)


def chime(path, rate=22050):
    frames = []
    notes = [(880.0, 0.0), (1318.5, 0.12)]  # A5, then E6
    length = int(rate * 0.6)
    for i in range(length):
        t = i / rate
        v = 0.0
        for freq, start in notes:
            if t >= start:
                u = t - start
                v += 0.35 * math.exp(-u * 7.0) * math.sin(2 * math.pi * freq * u) * min(1.0, u * 400)
        frames.append(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(frames))


if __name__ == "__main__":
    os.makedirs(os.path.join(HERE, "images"), exist_ok=True)
    os.makedirs(os.path.join(HERE, "sounds"), exist_ok=True)
    png(os.path.join(HERE, "images/wood.png"), 64, 64, crate)
    chime(os.path.join(HERE, "sounds/chime.wav"))
