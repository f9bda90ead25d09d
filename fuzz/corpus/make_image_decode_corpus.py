#!/usr/bin/env python3
"""Writes the seed pictures of fuzz/corpus/image_decode/: a small PNG and JPEG made with SDL2_image
(through ctypes), and damaged forms of them (cut short, a header claiming a huge size). Inputs the
fuzzer found (jpeg_two_frames_8gb.jpg, jpeg_8gb_small.jpg: stray bytes that hide, from a reader of
the marker chain, the frame header the decoder takes) are kept beside them as they were found.

Run from anywhere: python3 fuzz/corpus/make_image_decode_corpus.py
"""
import ctypes
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "image_decode")
sdl = ctypes.CDLL("libSDL2-2.0.so.0")
img = ctypes.CDLL("libSDL2_image-2.0.so.0")
sdl.SDL_CreateRGBSurfaceWithFormat.restype = ctypes.c_void_p
sdl.SDL_CreateRGBSurfaceWithFormat.argtypes = [ctypes.c_uint32, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_uint32]
sdl.SDL_FillRect.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32]
sdl.SDL_FreeSurface.argtypes = [ctypes.c_void_p]
img.IMG_SavePNG.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
img.IMG_SaveJPG.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

RGBA32 = 0x16762004  # SDL_PIXELFORMAT_ABGR8888, RGBA byte order on little-endian machines


class Rect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("w", ctypes.c_int), ("h", ctypes.c_int)]


def picture():
    s = sdl.SDL_CreateRGBSurfaceWithFormat(0, 12, 8, 32, RGBA32)
    sdl.SDL_FillRect(s, None, 0xFF3C8CF0)
    sdl.SDL_FillRect(s, ctypes.byref(Rect(0, 0, 6, 4)), 0x80FFFFFF)
    return s


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


os.makedirs(OUT, exist_ok=True)
s = picture()
img.IMG_SavePNG(s, os.path.join(OUT, "small.png").encode())
img.IMG_SaveJPG(s, os.path.join(OUT, "small.jpg").encode(), 80)
sdl.SDL_FreeSurface(s)
png = open(os.path.join(OUT, "small.png"), "rb").read()
jpg = open(os.path.join(OUT, "small.jpg"), "rb").read()
write("png_cut.png", png[: len(png) // 2])
write("png_huge_header.png", png[:16] + (100000).to_bytes(4, "big") + (100000).to_bytes(4, "big") + png[24:])
write("jpg_cut.jpg", jpg[: len(jpg) // 2])
sof = jpg.index(b"\xff\xc0")  # frame header: marker, length, precision, height, width
write("jpg_huge_header.jpg", jpg[: sof + 5] + (9000).to_bytes(2, "big") + (9000).to_bytes(2, "big") + jpg[sof + 9 :])
write("not_a_picture", b"GIF89a\x01\x00\x01\x00")
# A JPEG start whose frame header reads, then an SVG tag: SDL_image's own guess would hand it to
# its SVG reader (which leaked on it); only the JPEG reader may see it.
write("jpeg_start_then_svg_tag", b"\xff\xd8\xff\xc3\xff" + b"\x14" * 31 + b"<svg\x02")
