#!/usr/bin/env python3
"""Draws Brisvane's skin: every bitmap and icon of the program as a PNG named
by its resource id, from one palette and one set of shapes.

Run it from anywhere: python3 res/skin/draw_skin.py  (writes res/skin/<id>.png)

Only the standard library: shapes are rasterised from signed distances (so
edges are anti-aliased), filled with a top-lit gradient and outlined in a
darker tone of their colour; PNGs are written with zlib.
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- palette
# The header's colours: the windows derive their gradient from the header's
# pixel (2, 2) (middle) and its bottom-right corner (bottom).
MID = (176, 200, 228)
BOTTOM = (222, 233, 246)
NAVY = (24, 52, 92)
BLUE = (52, 104, 170)
SKY = (120, 164, 220)
PALE = (226, 236, 248)
WHITE = (255, 255, 255)
GREEN = (52, 150, 84)
RED = (206, 62, 56)
AMBER = (236, 168, 44)
GREY = (132, 142, 156)
PURPLE = (124, 88, 176)
TEAL = (40, 150, 160)
PAPER = (250, 251, 253)
FOLDER = (232, 184, 76)
GOLD = (240, 200, 80)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def lighter(c, t=0.35):
    return mix(c, WHITE, t)


def darker(c, t=0.4):
    return mix(c, (0, 0, 0), t)


def grey_of(c):
    g = int(0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2])
    return mix((g, g, g), PALE, 0.35)


# ---------------------------------------------------------------- shapes
# Each shape gives the signed distance of a point (negative inside).

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def rrect(x0, y0, x1, y1, r=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def segment(x0, y0, x1, y1, w):
    def d(x, y):
        px, py, bx, by = x - x0, y - y0, x1 - x0, y1 - y0
        h = max(0.0, min(1.0, (px * bx + py * by) / (bx * bx + by * by or 1)))
        return math.hypot(px - bx * h, py - by * h) - w / 2
    return d


def polyline(points, w):
    parts = [segment(*points[i], *points[i + 1], w) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)


def polygon(points):
    n = len(points)

    def d(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            h = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey or 1)))
            best = min(best, math.hypot(wx - ex * h, wy - ey * h))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (ey or 1e-9):
                inside = not inside
        return -best if inside else best
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def cut(shape, hole):
    return lambda x, y: max(shape(x, y), -hole(x, y))


def regular(cx, cy, r, n, turn=0.0):
    return polygon([(cx + r * math.cos(turn + 2 * math.pi * k / n), cy + r * math.sin(turn + 2 * math.pi * k / n))
                    for k in range(n)])


# ---------------------------------------------------------------- canvas
class Canvas:
    def __init__(self, w, h, background=None):
        self.w, self.h = w, h
        bg = background + (255,) if background else (0, 0, 0, 0)
        self.px = [[list(bg) for _ in range(w)] for _ in range(h)]

    def blend(self, x, y, colour, a):
        if a <= 0:
            return
        p = self.px[y][x]
        da = p[3] / 255.0
        oa = a + da * (1 - a)
        for i in range(3):
            p[i] = int(round((colour[i] * a + p[i] * da * (1 - a)) / oa)) if oa else 0
        p[3] = int(round(oa * 255))

    def fill(self, shape, colour, outline=None, width=1.0, light=True, alpha=1.0, box=None):
        """Fills a shape with a top-lit gradient of `colour` and an outline
        (a darker tone by default) of `width` pixels."""
        if outline is None:
            outline = darker(colour, 0.45)
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        top, bottom = (lighter(colour, 0.38), darker(colour, 0.08)) if light else (colour, colour)
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            t = (y + 0.5 - y0) / max(1.0, (y1 - y0))
            base = mix(top, bottom, min(1.0, max(0.0, t)))
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                d = shape(x + 0.5, y + 0.5)
                cover = max(0.0, min(1.0, 0.5 - d))
                if cover <= 0:
                    continue
                if width > 0:
                    inner = max(0.0, min(1.0, 0.5 - (d + width)))
                    self.blend(x, y, outline, (cover - inner) * alpha)
                    self.blend(x, y, base, inner * alpha)
                else:
                    self.blend(x, y, base, cover * alpha)

    def flat(self, shape, colour, alpha=1.0):
        self.fill(shape, colour, width=0, light=False, alpha=alpha)

    def png(self, path):
        raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in self.px)
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        opaque = all(p[3] == 255 for row in self.px for p in row)
        if opaque:
            raw = b"".join(b"\x00" + bytes(v for p in row for v in p[:3]) for row in self.px)
        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 2 if opaque else 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                    chunk(b"IEND", b""))


# ---------------------------------------------------------------- glyphs
# A glyph draws itself into a canvas of size s (square) in a base colour.
# States: 'normal', 'hot' (lighter, with a soft halo), 'down' (darker, one
# pixel lower), 'off' (grey).

def state_colour(colour, state):
    return {"normal": colour, "hot": lighter(colour, 0.3), "down": darker(colour, 0.15),
            "off": grey_of(colour)}.get(state, colour)


def halo(c, s, state):
    if state == "hot":
        c.flat(circle(s / 2, s / 2, s / 2 - 0.5), (255, 246, 200), alpha=0.55)


def badge(c, s, colour, state):
    """A round badge, the base of most command icons."""
    halo(c, s, state)
    m = max(1.0, s * 0.08)
    c.fill(circle(s / 2, s / 2, s / 2 - m), state_colour(colour, state), box=(0, 0, s, s))


def check_mark(s, w=None):
    w = w or max(1.6, s * 0.14)
    return polyline([(s * 0.28, s * 0.52), (s * 0.44, s * 0.68), (s * 0.73, s * 0.34)], w)


def cross(s, k=0.32, w=None):
    w = w or max(1.6, s * 0.14)
    return union(segment(s * k, s * k, s * (1 - k), s * (1 - k), w), segment(s * (1 - k), s * k, s * k, s * (1 - k), w))


def g_ok(c, s, state):
    badge(c, s, GREEN, state)
    c.flat(check_mark(s), WHITE)


def g_no(c, s, state):
    badge(c, s, RED, state)
    c.flat(cross(s, 0.34), WHITE)


def g_cancel(c, s, state):
    badge(c, s, GREY, state)
    c.flat(segment(s * 0.3, s * 0.5, s * 0.7, s * 0.5, max(1.6, s * 0.14)), WHITE)


def g_stop(c, s, state):
    halo(c, s, state)
    c.fill(regular(s / 2, s / 2, s / 2 - 1, 8, math.pi / 8), state_colour(RED, state))
    c.flat(segment(s * 0.3, s * 0.5, s * 0.7, s * 0.5, max(1.8, s * 0.16)), WHITE)


def g_close(c, s, state):
    halo(c, s, state)
    c.fill(rrect(1, 1, s - 1, s - 1, s * 0.22), state_colour(RED, state))
    c.flat(cross(s, 0.32, max(1.5, s * 0.13)), WHITE)


def g_minimise(c, s, state):
    halo(c, s, state)
    c.fill(rrect(1, 1, s - 1, s - 1, s * 0.22), state_colour(BLUE, state))
    c.flat(segment(s * 0.3, s * 0.68, s * 0.7, s * 0.68, max(1.5, s * 0.13)), WHITE)


def g_maximise(c, s, state):
    halo(c, s, state)
    c.fill(rrect(1, 1, s - 1, s - 1, s * 0.22), state_colour(BLUE, state))
    c.fill(rrect(s * 0.28, s * 0.3, s * 0.72, s * 0.7, 1), WHITE, outline=WHITE, width=0)
    c.flat(rrect(s * 0.36, s * 0.42, s * 0.64, s * 0.62, 0.5), state_colour(BLUE, state))


def g_restore(c, s, state):
    halo(c, s, state)
    c.fill(rrect(1, 1, s - 1, s - 1, s * 0.22), state_colour(BLUE, state))
    for dx, dy in ((0.08, -0.06), (-0.06, 0.08)):
        c.flat(cut(rrect(s * (0.3 + dx), s * (0.3 + dy), s * (0.66 + dx), s * (0.66 + dy), 1),
                   rrect(s * (0.37 + dx), s * (0.4 + dy), s * (0.59 + dx), s * (0.59 + dy), 0.5)), WHITE)


def g_checkbox(ticked):
    def draw(c, s, state):
        c.fill(rrect(1.5, 1.5, s - 1.5, s - 1.5, s * 0.18), PAPER, outline=BLUE, width=1.2)
        if ticked:
            c.flat(check_mark(s, max(1.8, s * 0.16)), GREEN)
    return draw


def g_warning(c, s, state):
    halo(c, s, state)
    tri = polygon([(s * 0.5, s * 0.07), (s * 0.95, s * 0.88), (s * 0.05, s * 0.88)])
    c.fill(tri, state_colour(AMBER, state), width=max(1.0, s * 0.04))
    c.flat(segment(s * 0.5, s * 0.34, s * 0.5, s * 0.6, s * 0.1), NAVY)
    c.flat(circle(s * 0.5, s * 0.74, s * 0.055), NAVY)


def g_notice(c, s, state):
    badge(c, s, BLUE, state)
    c.flat(circle(s * 0.5, s * 0.3, s * 0.07), WHITE)
    c.flat(segment(s * 0.5, s * 0.45, s * 0.5, s * 0.74, s * 0.11), WHITE)


def g_question(c, s, state):
    badge(c, s, TEAL, state)
    w = s * 0.1
    arc = [(s * 0.5 + s * 0.15 * math.cos(a), s * 0.38 + s * 0.14 * math.sin(a))
           for a in [math.pi * (1.0 + k / 8) for k in range(0, 11)]]
    c.flat(polyline(arc + [(s * 0.5, s * 0.6)], w), WHITE)
    c.flat(circle(s * 0.5, s * 0.75, s * 0.06), WHITE)


def g_logo(c, s, state):
    """The program's mark: a magnifier over a sheet of text."""
    halo(c, s, state)
    c.fill(rrect(s * 0.14, s * 0.08, s * 0.72, s * 0.86, s * 0.06), PAPER, outline=NAVY, width=max(1, s * 0.03))
    for k in range(4):
        y = s * (0.24 + 0.12 * k)
        c.flat(segment(s * 0.24, y, s * (0.6 if k % 2 else 0.52), y, max(1, s * 0.045)), SKY)
    c.fill(segment(s * 0.64, s * 0.64, s * 0.88, s * 0.9, s * 0.12), NAVY)
    c.fill(circle(s * 0.52, s * 0.52, s * 0.2), lighter(SKY, 0.5), outline=NAVY, width=max(1.2, s * 0.06))


# ---------------------------------------------------------------- pictures
def header(w=800, h=120):
    """The header band (534): opaque; its corner pixels give the windows'
    skin colours, the left part carries the program's mark."""
    c = Canvas(w, h, MID)
    for y in range(h):
        for x in range(w):
            t = x / (w - 1)
            col = mix(MID, BOTTOM, min(1.0, max(0.0, (t - 0.02) * 1.2)))
            c.px[y][x] = list(col) + [255]
    # soft waves across the band
    for k, (amp, off, colour, a) in enumerate(((10, 0.55, WHITE, 0.35), (7, 0.72, SKY, 0.25), (5, 0.85, WHITE, 0.3))):
        wave = lambda x, y, amp=amp, off=off, k=k: abs(y - (h * off + amp * math.sin(x / (60.0 + 20 * k) + k))) - 2.5
        c.fill(wave, colour, width=0, light=False, alpha=a, box=(120, 0, w, h))
    logo = Canvas(96, 96)
    g_logo(logo, 96, "normal")
    paste(c, logo, 10, (h - 96) // 2)
    # the corner pixels stay the exact skin colours
    for x, y, col in ((2, 2, MID), (w - 2, h - 2, BOTTOM)):
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                if 0 <= x + dx < w and 0 <= y + dy < h:
                    c.px[y + dy][x + dx] = list(col) + [255]
    return c


def paste(dst, src, ox, oy):
    for y in range(src.h):
        for x in range(src.w):
            p = src.px[y][x]
            if 0 <= ox + x < dst.w and 0 <= oy + y < dst.h and p[3]:
                dst.blend(ox + x, oy + y, p[:3], p[3] / 255.0)


def strip(painters, w, h):
    c = Canvas(w * len(painters), h)
    for i, paint in enumerate(painters):
        one = Canvas(w, h)
        paint(one, w, h)
        paste(c, one, i * w, 0)
    return c


# ---------------------------------------------------------------- the set
def icon(glyph, size, state="normal"):
    def make():
        c = Canvas(size, size)
        glyph(c, size, state)
        return c
    return make


SKIN = {}


def pair(normal_id, hot_id, glyph, size, alt=None):
    """A command image with its hover look (and alternates drawn the same)."""
    SKIN[normal_id] = icon(glyph, size, "normal")
    if hot_id is not None:
        SKIN[hot_id] = icon(glyph, size, "hot")
    if alt:
        SKIN[alt[0]] = icon(glyph, size, "normal")
        if alt[1] is not None:
            SKIN[alt[1]] = icon(glyph, size, "hot")


# Window frame buttons and boxes.
pair(130, None, g_close, 16)
pair(131, None, g_minimise, 16)
pair(133, None, g_maximise, 16)
pair(144, None, g_restore, 16)
SKIN[217] = icon(g_checkbox(False), 16)
SKIN[218] = icon(g_checkbox(True), 16)
# The warning box: title icons and its buttons.
pair(389, 390, g_warning, 32, alt=(358, 359))
pair(637, 639, g_notice, 32, alt=(638, 636))
pair(426, 428, g_question, 32, alt=(427, 429))
pair(596, 597, g_ok, 16)
pair(455, 454, g_no, 16)
pair(635, 633, g_cancel, 16)
# Stop signs (progress window's Cancel, the search button while searching).
pair(375, 376, g_stop, 20)
SKIN[128] = icon(g_logo, 48)
SKIN[534] = header


def main(argv):
    wanted = {int(a) for a in argv[1:]} or set(SKIN)
    for rid in sorted(wanted):
        SKIN[rid]().png(os.path.join(HERE, "%d.png" % rid))
    print("drew %d images" % len(wanted))


if __name__ == "__main__":
    main(sys.argv)
