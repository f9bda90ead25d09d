#!/usr/bin/env python3
"""Paints the game's pictures into assets/art/: the room behind the stage, the crane's housing, the
prizes (a toy ball and a gift box, each a tinted base and an untinted finish), the tutorial's hand,
and the claw mascot of the title and the clear panel (body and two arms, so that it can clap).

Every picture is drawn four times larger and scaled down, so edges are smooth; sizes are chosen
for a 1920 x 1080 phone (the crane is about 120 pixels wide there) with room to spare.

    /usr/bin/python3 tools/ui-art/paint.py [--out assets/art] [--only NAME...]

Needs Pillow and NumPy (Debian: python3-pil, python3-numpy). Deterministic: the same files every
run. Exit 0 done, 2 bad usage.
"""
import argparse
import math
import os
import random
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

SS = 4  # drawn this many times larger, then scaled down

INK = (48, 35, 30)          # the interface's ink, for outlines
SKIN = (255, 219, 184)
SKIN_SHADE = (226, 166, 128)


# -- helpers ---------------------------------------------------------------------------------------

def rgba(c, a=255):
    return (int(c[0]), int(c[1]), int(c[2]), int(a))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


class Canvas:
    """An RGBA picture drawn at SS times its size; units are final pixels."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))

    def mask(self, draw):
        m = Image.new("L", self.img.size, 0)
        draw(ImageDraw.Draw(m), SS)
        return m

    def paint(self, fill, mask, blur=0):
        """Lays `fill` (an RGBA image of the canvas size, or a colour) through `mask`."""
        if blur:
            mask = mask.filter(ImageFilter.GaussianBlur(blur * SS))
        if not isinstance(fill, Image.Image):
            fill = Image.new("RGBA", self.img.size, rgba(fill, fill[3] if len(fill) > 3 else 255))
        alpha = np.asarray(fill.getchannel("A"), dtype=np.float32) * (np.asarray(mask, dtype=np.float32) / 255)
        layer = fill.copy()
        layer.putalpha(Image.fromarray(alpha.astype(np.uint8)))
        self.img = Image.alpha_composite(self.img, layer)

    def vgrad(self, top, bottom, y0=0, y1=None, alpha=255):
        """A vertical gradient over the canvas, top colour at y0, bottom at y1 (final pixels)."""
        y1 = self.h if y1 is None else y1
        H, W = self.img.size[1], self.img.size[0]
        t = np.clip((np.arange(H, dtype=np.float32) / SS - y0) / max(1e-6, y1 - y0), 0, 1)[:, None]
        arr = np.zeros((H, W, 4), dtype=np.float32)
        for i in range(3):
            arr[:, :, i] = top[i] + (bottom[i] - top[i]) * t
        arr[:, :, 3] = alpha
        return Image.fromarray(arr.astype(np.uint8), "RGBA")

    def radial(self, cx, cy, r, inner, outer):
        """Colour `inner` (RGBA) at (cx, cy) fading to `outer` at radius r (final pixels)."""
        H, W = self.img.size[1], self.img.size[0]
        ys, xs = np.mgrid[0:H, 0:W].astype(np.float32) / SS
        t = np.clip(np.hypot(xs - cx, ys - cy) / r, 0, 1)[:, :, None]
        inner, outer = np.array(inner, np.float32), np.array(outer, np.float32)
        arr = inner + (outer - inner) * (t * t * (3 - 2 * t))
        return Image.fromarray(arr.astype(np.uint8), "RGBA")

    def save(self, path):
        out = self.img.resize((self.w, self.h), Image.LANCZOS)
        out.save(path, optimize=True)
        return out


def ellipse(box):
    return lambda d, s: d.ellipse([v * s for v in box], fill=255)


def rrect(box, r):
    return lambda d, s: d.rounded_rectangle([v * s for v in box], radius=r * s, fill=255)


def poly(points):
    return lambda d, s: d.polygon([(x * s, y * s) for x, y in points], fill=255)


def star_points(cx, cy, r, inner, s):
    """A five-pointed star of outer radius r and inner radius `inner`, point up, scaled by s."""
    pts = []
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5
        rr = r if k % 2 == 0 else inner
        pts.append(((cx + rr * math.cos(a)) * s, (cy + rr * math.sin(a)) * s))
    return pts


def ring(c, box, width):
    """An outline of `width` final pixels just inside `box`'s ellipse."""
    m = c.mask(ellipse(box))
    x0, y0, x1, y1 = box
    inner = c.mask(ellipse((x0 + width, y0 + width, x1 - width, y1 - width)))
    return Image.fromarray(np.clip(np.asarray(m, np.int16) - np.asarray(inner, np.int16), 0, 255).astype(np.uint8))


def outline_of(c, m, width):
    """The band `width` final pixels wide around the inside edge of mask m."""
    inner = m.filter(ImageFilter.MinFilter(int(width * SS) * 2 + 1))
    return Image.fromarray(np.clip(np.asarray(m, np.int16) - np.asarray(inner, np.int16), 0, 255).astype(np.uint8))


def shrink(m, px):
    return m.filter(ImageFilter.MinFilter(int(px * SS) * 2 + 1))


def intersect(a, b):
    return Image.fromarray((np.asarray(a, np.float32) * np.asarray(b, np.float32) / 255).astype(np.uint8))


def subtract(a, b):
    return Image.fromarray(np.clip(np.asarray(a, np.int16) - np.asarray(b, np.int16), 0, 255).astype(np.uint8))


# -- the room behind the stage ------------------------------------------------------------------------

# The backdrop covers 34 x 17 world units centred at (0, 2.5): every profile's view (the wide ones
# see past the play area's walls at x = +-10, the tablet above its top at y = 6.8).
BD_UNITS = (34, 17)
BD_PPU = 56


def backdrop(path):
    w, h = BD_UNITS[0] * BD_PPU, BD_UNITS[1] * BD_PPU
    ss = 2  # a soft picture: half the supersampling is plenty
    global SS
    saved, SS = SS, ss
    c = Canvas(w, h)

    def X(x):
        return (x + BD_UNITS[0] / 2) * BD_PPU

    def Y(y):
        return (11 - y) * BD_PPU

    # The machine's back panel: warm at the top where its lamp hangs, calm and light behind the stage.
    c.paint(c.vgrad((250, 226, 196), (241, 232, 214), Y(9), Y(-2)), c.mask(lambda d, s: d.rectangle([0, 0, w * s, h * s], fill=255)))
    # Wallpaper: faint upright stripes, and a row of little stars.
    stripes = c.mask(lambda d, s: [d.rectangle([X(x) * s, 0, X(x + 0.7) * s, h * s], fill=255)
                                   for x in np.arange(-17, 17, 1.4)])
    c.paint((255, 250, 240, 40), stripes)
    rnd = random.Random(7)

    def star(d, s, cx, cy, r):
        d.polygon(star_points(cx, cy, r, r * 0.45, s), fill=255)
    stars = c.mask(lambda d, s: [star(d, s, X(x + 0.7 * ((row % 2) * 1.0)), Y(y), 0.16 * BD_PPU)
                                 for row, y in enumerate(np.arange(6.5, -1.5, -1.6))
                                 for x in np.arange(-16.3, 17, 1.4)])
    c.paint((236, 200, 160, 70), stars)
    # The lamp's glow from above the crane.
    c.paint(c.radial(X(0), Y(7.5), 11 * BD_PPU, (255, 248, 226, 170), (255, 248, 226, 0)),
            c.mask(lambda d, s: d.rectangle([0, 0, w * s, h * s], fill=255)))

    # The floor's top runs back to the wall (the stage's floors are its front, their top at -3.5):
    # planks drawn toward a vanishing point above the middle.
    wall_base = -2.7
    c.paint(c.vgrad((214, 180, 146), (190, 150, 116), Y(wall_base), Y(-3.5)),
            c.mask(lambda d, s: d.rectangle([0, Y(wall_base) * s, w * s, h * s], fill=255)))
    vx, vy = X(0), Y(14)
    def plank_lines(d, s):
        for x in np.arange(-17, 17.01, 1.2):
            x0, y0 = X(x), Y(-3.5)
            t = (Y(wall_base) - y0) / (vy - y0)
            d.line([(x0 * s, y0 * s), ((x0 + (vx - x0) * t) * s, Y(wall_base) * s)], fill=255, width=2 * s)
    c.paint((150, 110, 80, 90), c.mask(plank_lines))
    c.paint((110, 76, 54, 90), c.mask(lambda d, s: d.rectangle([0, (Y(wall_base) - 2) * s, w * s, (Y(wall_base) + 10) * s], fill=255)), 5)
    c.paint((255, 240, 220, 70), c.mask(lambda d, s: d.rectangle([0, (Y(-3.5) - 8) * s, w * s, Y(-3.5) * s], fill=255)), 2)

    # A far shelf of soft toys on the back wall, blurred and faded toward it: depth.
    rnd = random.Random(11)
    toys = []
    x = -17.0
    while x < 17:
        size = 0.8 + 0.5 * rnd.random()
        toys.append((x + size / 2, size, rnd.random(), rnd.randrange(4)))
        x += size * (1.02 + 0.25 * rnd.random())
    shelf_y = 0.2
    far_colors = [(232, 170, 160), (160, 200, 186), (228, 196, 130), (180, 170, 220)]

    def toy(d, s, cx, size, kind):
        R = size * 0.5 * BD_PPU
        cy = Y(shelf_y) - R
        if kind < 0.45:  # a bear: head and ears
            d.ellipse([(cx - R) * s, (cy - R) * s, (cx + R) * s, (cy + R) * s], fill=255)
            for ex in (-0.7, 0.7):
                d.ellipse([(cx + ex * R - R * 0.36) * s, (cy - R * 0.9 - R * 0.36) * s,
                           (cx + ex * R + R * 0.36) * s, (cy - R * 0.9 + R * 0.36) * s], fill=255)
        elif kind < 0.7:  # a bunny
            d.ellipse([(cx - R) * s, (cy - R * 0.9) * s, (cx + R) * s, (cy + R) * s], fill=255)
            for ex in (-0.35, 0.35):
                d.ellipse([(cx + ex * R - R * 0.22) * s, (cy - R * 2.0) * s,
                           (cx + ex * R + R * 0.22) * s, (cy - R * 0.5) * s], fill=255)
        elif kind < 0.85:
            d.ellipse([(cx - R) * s, (cy - R) * s, (cx + R) * s, (cy + R) * s], fill=255)
        else:
            d.rounded_rectangle([(cx - R) * s, (cy - R) * s, (cx + R) * s, (cy + R) * s], radius=R * 0.2 * s, fill=255)
    for k, col in enumerate(far_colors):
        m = c.mask(lambda d, s, k=k: [toy(d, s, X(tx), size, kind) for tx, size, kind, ck in toys if ck == k])
        c.paint(rgba(mix(col, (241, 230, 212), 0.45), 210), m, 3)
    c.paint(rgba(mix((170, 130, 100), (241, 230, 212), 0.4), 235),
            c.mask(lambda d, s: d.rectangle([0, Y(shelf_y) * s, w * s, Y(shelf_y - 0.3) * s], fill=255)), 2)
    c.paint(rgba((120, 90, 70), 45), c.mask(lambda d, s: d.rectangle([0, Y(shelf_y - 0.3) * s, w * s, Y(shelf_y - 0.8) * s], fill=255)), 8)

    # Glass: two faint diagonal reflections across the front.
    for x0, wdt in ((-6.5, 1.6), (-3.8, 0.5)):
        c.paint((255, 255, 255, 34), c.mask(lambda d, s: d.polygon(
            [(X(x0) * s, Y(7) * s), (X(x0 + wdt) * s, Y(7) * s), (X(x0 + wdt - 6) * s, Y(-6) * s), (X(x0 - 6) * s, Y(-6) * s)], fill=255)), 4)

    # The cabinet's sides past the play area's walls, and its header above the top.
    wood_top, wood_bottom = (120, 80, 62), (84, 56, 44)
    for side in (-1, 1):
        inner = 10.05 * side
        outer = 17.5 * side
        m = c.mask(lambda d, s: d.rectangle([min(X(inner), X(outer)) * s, 0, max(X(inner), X(outer)) * s, h * s], fill=255))
        c.paint(c.vgrad(wood_top, wood_bottom, 0, h), m)
        # Panels and their light edge toward the middle.
        for k, x in enumerate(np.arange(10.6, 17, 1.8)):
            pm = c.mask(lambda d, s: d.rounded_rectangle(
                [min(X(x * side), X((x + 1.3) * side)) * s, Y(6.2) * s, max(X(x * side), X((x + 1.3) * side)) * s, Y(-5.2) * s],
                radius=0.2 * BD_PPU * s, fill=255))
            c.paint((255, 230, 200, 22), pm)
            c.paint((40, 24, 18, 70), outline_of(c, pm, 3))
        edge = c.mask(lambda d, s: d.rectangle([min(X(inner), X(inner + 0.18 * side)) * s, 0,
                                                max(X(inner), X(inner + 0.18 * side)) * s, h * s], fill=255))
        c.paint((255, 214, 170, 150), edge)
        shade = c.mask(lambda d, s: d.rectangle([min(X(inner + 0.18 * side), X(inner + 0.9 * side)) * s, 0,
                                                 max(X(inner + 0.18 * side), X(inner + 0.9 * side)) * s, h * s], fill=255))
        c.paint((30, 18, 12, 60), shade, 6)
        # The inside of the glass darkens toward the frame.
        c.paint((120, 80, 50, 40), c.mask(lambda d, s: d.rectangle(
            [min(X(inner), X(inner - 1.2 * side)) * s, 0, max(X(inner), X(inner - 1.2 * side)) * s, h * s], fill=255)), 14)
    header = c.mask(lambda d, s: d.rectangle([0, 0, w * s, Y(7.35) * s], fill=255))
    c.paint(c.vgrad((140, 60, 54), (104, 40, 38), 0, Y(7.35)), header)
    c.paint((255, 220, 170, 160), c.mask(lambda d, s: d.rectangle([0, Y(7.45) * s, w * s, Y(7.3) * s], fill=255)))
    c.paint((60, 20, 16, 90), c.mask(lambda d, s: d.rectangle([0, Y(7.3) * s, w * s, Y(6.9) * s], fill=255)), 6)
    bulbs = c.mask(lambda d, s: [d.ellipse([(X(x) - 7) * s, (Y(8.0) - 7) * s, (X(x) + 7) * s, (Y(8.0) + 7) * s], fill=255)
                                 for x in np.arange(-16.5, 17, 0.9)])
    c.paint((255, 236, 170, 255), bulbs)
    c.paint((255, 210, 120, 120), bulbs, 5)
    # Corners a little darker.
    c.paint(c.radial(X(0), Y(1), 19 * BD_PPU, (0, 0, 0, 0), (60, 36, 24, 70)),
            c.mask(lambda d, s: d.rectangle([0, 0, w * s, h * s], fill=255)))
    out = c.img.resize((w, h), Image.LANCZOS).convert("RGB")
    out.save(path, optimize=True)
    SS = saved


# -- the crane ---------------------------------------------------------------------------------------

CRANE_PPU = 200  # the housing is 1.6 x 0.9 units: 320 x 180 pixels


def paint_mount(c, points, y0, y1, top, bottom):
    """The trapezoid on top of a housing where the rope takes hold: metal lit from above, outlined."""
    m = c.mask(poly(points))
    c.paint(c.vgrad(top, bottom, y0, y1), m)
    c.paint(rgba(INK), outline_of(c, m, 5))


def crane(path):
    c = Canvas(320, 180)
    # Body 1.6 x 0.7 units at the bottom (y 40..180), a mount on top (the rope's pulley).
    body = (6, 44, 314, 176)
    paint_mount(c, [(112, 46), (208, 46), (190, 10), (130, 10)], 10, 46, (150, 160, 176), (92, 100, 116))
    pulley = (144, 0, 176, 32)
    c.paint((70, 76, 90, 255), c.mask(ellipse(pulley)))
    c.paint((200, 206, 216, 255), c.mask(ellipse((153, 9, 167, 23))))
    c.paint(rgba(INK), ring(c, pulley, 4))
    m_body = c.mask(rrect(body, 26))
    c.paint(c.vgrad((120, 144, 196), (56, 70, 112), 44, 176), m_body)
    # Lit top edge and a darker skirt.
    c.paint((255, 255, 255, 80), intersect(m_body, c.mask(lambda d, s: d.rectangle([0, 44 * s, 320 * s, 62 * s], fill=255))), 1)
    # Hazard stripes along the bottom.
    band = intersect(m_body, c.mask(lambda d, s: d.rectangle([0, 142 * s, 320 * s, 176 * s], fill=255)))
    c.paint((250, 196, 60, 255), band)
    stripes = c.mask(lambda d, s: [d.polygon([((x) * s, 176 * s), ((x + 18) * s, 176 * s), ((x + 52) * s, 142 * s), ((x + 34) * s, 142 * s)], fill=255)
                                   for x in range(-40, 340, 36)])
    c.paint((52, 46, 48, 255), intersect(band, stripes))
    c.paint((0, 0, 0, 60), intersect(band, c.mask(lambda d, s: d.rectangle([0, 166 * s, 320 * s, 176 * s], fill=255))))
    c.paint(rgba(INK), intersect(m_body, c.mask(lambda d, s: d.rectangle([0, 139 * s, 320 * s, 144 * s], fill=255))))
    # Rivets.
    for x in (30, 290):
        for y in (72, 118):
            c.paint((40, 48, 76, 255), c.mask(ellipse((x - 8, y - 8, x + 8, y + 8))))
            c.paint((200, 214, 240, 255), c.mask(ellipse((x - 6, y - 7, x + 4, y + 3))))
    # The lamp: a glossy yellow dome in a dark socket.
    c.paint((40, 44, 60, 255), c.mask(ellipse((128, 62, 192, 126))))
    lamp = (134, 68, 186, 120)
    c.paint(c.radial(152, 84, 44, (255, 246, 170, 255), (238, 150, 30, 255)), c.mask(ellipse(lamp)))
    c.paint((255, 255, 255, 220), c.mask(ellipse((144, 76, 160, 90))))
    c.paint((255, 210, 90, 90), c.mask(ellipse((116, 50, 204, 138))), 6)
    c.paint(rgba(INK), outline_of(c, m_body, 5))
    c.save(path)


# -- prizes ------------------------------------------------------------------------------------------

def ball(path_base, path_shine):
    n = 256
    c = Canvas(n, n)
    disc = (4, 4, n - 4, n - 4)
    m = c.mask(ellipse(disc))
    # Tinted base: a toy ball's two tones (the colour comes from the prize).
    c.paint((176, 176, 176, 255), m)
    band = c.mask(lambda d, s: [d.ellipse([(-60) * s, (70) * s, (n + 60) * s, (n + 240) * s], fill=255)])
    inner = c.mask(lambda d, s: [d.ellipse([(-40) * s, (110) * s, (n + 40) * s, (n + 260) * s], fill=255)])
    c.paint((255, 255, 255, 255), intersect(m, subtract(band, inner)))
    cap = c.mask(lambda d, s: d.ellipse([(-30) * s, (-220) * s, (n + 30) * s, (70) * s], fill=255))
    c.paint((255, 255, 255, 255), intersect(m, cap))
    # A star on the side shows the ball turning.
    c.paint((255, 255, 255, 255), c.mask(lambda d, s: d.polygon(star_points(128, 150, 44, 19, s), fill=255)))
    c.save(path_base)

    # The finish, untinted and kept upright: shade at the lower right, a shine at the upper left,
    # the outline.
    f = Canvas(n, n)
    f.paint(f.radial(96, 86, 190, (0, 0, 0, 0), (40, 20, 10, 140)), m)
    f.paint((255, 255, 255, 60), intersect(m, subtract(m, f.mask(ellipse((-6, -6, n - 20, n - 20))))), 2)
    f.paint((255, 255, 255, 235), f.mask(ellipse((54, 42, 104, 86))), 3)
    f.paint((255, 255, 255, 255), f.mask(ellipse((112, 36, 126, 48))), 1)
    f.paint((70, 44, 26, 255), ring(f, disc, 10))
    f.save(path_shine)


def gift(path_base, path_ribbon):
    n = 256
    c = Canvas(n, n)
    box = (4, 4, n - 4, n - 4)
    m = c.mask(rrect(box, 18))
    c.paint(c.vgrad((255, 255, 255), (190, 190, 190), 0, n), m)
    # Lid line.
    c.paint((150, 150, 150, 255), c.mask(lambda d, s: d.rectangle([4 * s, 74 * s, (n - 4) * s, 84 * s], fill=255)))
    c.paint((255, 255, 255, 120), c.mask(lambda d, s: d.rectangle([4 * s, 84 * s, (n - 4) * s, 92 * s], fill=255)))
    c.save(path_base)

    f = Canvas(n, n)
    gold = f.vgrad((255, 238, 170), (226, 170, 60), 0, n)
    f.paint(gold, intersect(m, f.mask(lambda d, s: d.rectangle([108 * s, 0, 148 * s, n * s], fill=255))))
    f.paint(gold, intersect(m, f.mask(lambda d, s: d.rectangle([0, 110 * s, n * s, 146 * s], fill=255))))
    f.paint((255, 255, 255, 140), intersect(m, f.mask(lambda d, s: d.rectangle([112 * s, 0, 122 * s, n * s], fill=255))))
    # The bow.
    for side in (-1, 1):
        loop = poly([(128, 128), (128 + side * 64, 86), (128 + side * 78, 124), (128 + side * 60, 162)])
        lm = f.mask(loop)
        f.paint(gold, lm)
        f.paint((150, 96, 20, 255), outline_of(f, lm, 5))
    knot = (110, 108, 146, 146)
    f.paint((255, 226, 130, 255), f.mask(ellipse(knot)))
    f.paint((150, 96, 20, 255), ring(f, knot, 5))
    # Shade at the bottom, light at the top, the outline.
    f.paint((0, 0, 0, 70), intersect(m, f.mask(lambda d, s: d.rectangle([0, 214 * s, n * s, n * s], fill=255))), 6)
    f.paint((255, 255, 255, 90), intersect(m, f.mask(lambda d, s: d.rectangle([0, 0, n * s, 26 * s], fill=255))), 5)
    f.paint((70, 44, 26, 255), outline_of(f, m, 9))
    f.save(path_ribbon)


# -- the tutorial's hand -----------------------------------------------------------------------------

def hand(path):
    """A right hand pointing up with its index finger; the fingertip is at (0.34, 0.98) of the picture."""
    w, h = 270, 360
    c = Canvas(w, h)
    tip_x = 0.34 * w
    # Index finger, from the tip down into the palm.
    finger = rrect((tip_x - 30, 8, tip_x + 30, 210), 30)
    palm = rrect((54, 150, 246, 312), 58)
    def thumb(d, s):
        d.line([(104 * s, 236 * s), (34 * s, 176 * s)], fill=255, width=46 * s)
        d.ellipse([(34 - 23) * s, (176 - 23) * s, (34 + 23) * s, (176 + 23) * s], fill=255)
    knuckles = [rrect((tip_x + 24 + 46 * k, 140 + 6 * k, tip_x + 74 + 46 * k, 218 + 4 * k), 24) for k in range(3)]
    parts = [finger, palm] + knuckles
    mk = Image.new("L", c.img.size, 0)
    for p in parts:
        mk = Image.fromarray(np.maximum(np.asarray(mk), np.asarray(c.mask(p))))
    th = c.mask(thumb)
    mk = Image.fromarray(np.maximum(np.asarray(mk), np.asarray(th)))
    skin = c.vgrad(SKIN, mix(SKIN, SKIN_SHADE, 0.55), 0, h)
    c.paint(rgba(INK), mk.filter(ImageFilter.MaxFilter(9 * SS + 1)))  # the outline, outside the skin
    c.paint(skin, mk)
    # Shading on the right of each finger and under the knuckles.
    for p in knuckles + [finger]:
        pm = c.mask(p)
        c.paint(rgba(SKIN_SHADE, 150), subtract(pm, pm.transform(pm.size, Image.AFFINE, (1, 0, 10 * SS, 0, 1, 0))), 2)
        c.paint(rgba(INK, 200), outline_of(c, pm, 3))
    c.paint(rgba(INK, 200), subtract(outline_of(c, th, 3), shrink(c.mask(palm), 2)))
    # The nail.
    nail = rrect((tip_x - 17, 18, tip_x + 17, 62), 16)
    c.paint((255, 236, 222, 255), c.mask(nail))
    c.paint(rgba(SKIN_SHADE, 255), outline_of(c, c.mask(nail), 3))
    # Light on the left of the finger.
    c.paint((255, 255, 255, 110), c.mask(rrect((tip_x - 22, 70, tip_x - 12, 170), 5)), 2)
    # A sleeve cuff.
    cuff = rrect((60, 294, 240, 356), 16)
    c.paint(rgba(INK), c.mask(cuff).filter(ImageFilter.MaxFilter(9 * SS + 1)))
    c.paint(c.vgrad((250, 150, 80), (214, 100, 50), 294, 356), c.mask(cuff))
    c.paint((255, 255, 255, 90), c.mask(rrect((66, 300, 234, 312), 6)))
    c.save(path)


# -- the mascot --------------------------------------------------------------------------------------

def mascot(path_body, path_arm_l, path_arm_r):
    """The claw as a character: the housing with a face (240 x 200) and its two arms (each
    80 x 170, the left one hinged at (50, 18), the right one its mirror image), drawn to hold a
    prize between them."""
    c = Canvas(240, 200)
    body = (12, 58, 228, 168)
    paint_mount(c, [(84, 62), (156, 62), (142, 24), (98, 24)], 24, 62, (160, 170, 186), (100, 108, 124))
    c.paint(rgba(INK), c.mask(lambda d, s: d.rectangle([116 * s, 0, 124 * s, 26 * s], fill=255)))
    mb = c.mask(rrect(body, 34))
    c.paint(c.vgrad((130, 154, 206), (60, 76, 120), 58, 168), mb)
    c.paint((255, 255, 255, 80), intersect(mb, c.mask(lambda d, s: d.rectangle([0, 58 * s, 240 * s, 76 * s], fill=255))), 1)
    # The face: two eyes with shines and a smile, and rosy cheeks.
    for ex in (86, 154):
        c.paint((255, 255, 255, 255), c.mask(ellipse((ex - 17, 86, ex + 17, 124))))
        c.paint((36, 30, 40, 255), c.mask(ellipse((ex - 11, 94, ex + 11, 122))))
        c.paint((255, 255, 255, 255), c.mask(ellipse((ex - 7, 97, ex + 1, 105))))
        c.paint(rgba(INK), ring(c, (ex - 17, 86, ex + 17, 124), 3))
    for cx in (56, 184):
        c.paint((255, 140, 150, 150), c.mask(ellipse((cx - 15, 124, cx + 15, 140))), 2)
    smile = c.mask(lambda d, s: d.arc([102 * s, 108 * s, 138 * s, 144 * s], 20, 160, fill=255, width=5 * s))
    c.paint(rgba(INK), smile)
    c.paint(rgba(INK), outline_of(c, mb, 5))
    # The hinges.
    for hx in (76, 164):
        hinge = (hx - 18, 150, hx + 18, 186)
        col = (64, 120, 220) if hx < 120 else (224, 80, 80)
        c.paint(c.radial(hx - 6, 160, 24, rgba(mix(col, (255, 255, 255), 0.35)), rgba(mix(col, (0, 0, 0), 0.25))), c.mask(ellipse(hinge)))
        c.paint(rgba(INK), ring(c, hinge, 4))
    c.save(path_body)

    for path, col in ((path_arm_l, (64, 120, 220)), (path_arm_r, (224, 80, 80))):
        a = Canvas(80, 170)
        # An arm hanging from the hinge at (50, 18), bowing outward and hooking back in at the hand
        # (the left arm; the right one is its mirror image).
        pts = [(50, 18), (18, 96), (46, 152)]
        m = a.mask(lambda d, s: [d.line([(x * s, y * s) for x, y in pts], fill=255, width=30 * s, joint="curve")] +
                   [d.ellipse([(x - 15) * s, (y - 15) * s, (x + 15) * s, (y + 15) * s], fill=255) for x, y in pts])
        a.paint(rgba(INK), m.filter(ImageFilter.MaxFilter(9 * SS + 1)))
        a.paint(rgba(col), m)
        a.paint((255, 255, 255, 110), a.mask(lambda d, s: d.line([(x * s, y * s) for x, y in [(43, 24), (12, 92), (36, 142)]], fill=255, width=7 * s, joint="curve")), 1)
        img = a.img
        if path == path_arm_r:
            a.img = img.transpose(Image.FLIP_LEFT_RIGHT)
        a.save(path)


def star_icon(path):
    n = 96
    c = Canvas(n, n)

    m = c.mask(lambda d, s: d.polygon(star_points(48, 50, 44, 20, s), fill=255))
    c.paint(rgba(INK), m.filter(ImageFilter.MaxFilter(5 * SS + 1)))
    c.paint(c.vgrad((255, 240, 150), (250, 170, 40), 6, 94), m)
    c.paint((255, 255, 255, 160), c.mask(ellipse((36, 28, 50, 42))), 1)
    c.save(path)


PIECES = {
    "backdrop": lambda out: backdrop(os.path.join(out, "backdrop.png")),
    "crane": lambda out: crane(os.path.join(out, "crane.png")),
    "ball": lambda out: ball(os.path.join(out, "ball.png"), os.path.join(out, "ball-shine.png")),
    "gift": lambda out: gift(os.path.join(out, "gift.png"), os.path.join(out, "gift-ribbon.png")),
    "hand": lambda out: hand(os.path.join(out, "hand.png")),
    "mascot": lambda out: mascot(os.path.join(out, "mascot.png"), os.path.join(out, "mascot-arm-l.png"),
                                 os.path.join(out, "mascot-arm-r.png")),
    "star": lambda out: star_icon(os.path.join(out, "star.png")),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "..", "assets", "art")))
    ap.add_argument("--only", nargs="+", choices=sorted(PIECES))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name in args.only or PIECES:
        PIECES[name](args.out)
        sys.stderr.write(f"painted {name}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
