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


def g_back(c, s, state):
    badge(c, s, BLUE, state)
    c.flat(arrow(s * 0.7, s * 0.5, s * 0.3, s * 0.5, s), WHITE)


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
        c.fill(rrect(1.5, 1.5, s - 1.5, s - 1.5, s * 0.18), PAPER, outline=state_colour(BLUE, state), width=1.2)
        if ticked:
            c.flat(check_mark(s, max(1.8, s * 0.16)), state_colour(GREEN, state))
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




# ---------------------------------------------------------------- more glyphs
def on_badge(colour, mark):
    """A round badge of `colour` with a white mark drawn by `mark(c, s)`."""
    def draw(c, s, state):
        badge(c, s, colour, state)
        mark(c, s)
    return draw


def plus(c, s):
    w = max(1.6, s * 0.15)
    c.flat(union(segment(s * 0.3, s * 0.5, s * 0.7, s * 0.5, w), segment(s * 0.5, s * 0.3, s * 0.5, s * 0.7, w)), WHITE)


def minus(c, s):
    c.flat(segment(s * 0.3, s * 0.5, s * 0.7, s * 0.5, max(1.6, s * 0.15)), WHITE)


def arrow(x0, y0, x1, y1, s, w=None):
    w = w or max(1.5, s * 0.12)
    a = math.atan2(y1 - y0, x1 - x0)
    h = s * 0.16
    left = (x1 - h * math.cos(a - 0.6), y1 - h * math.sin(a - 0.6))
    right = (x1 - h * math.cos(a + 0.6), y1 - h * math.sin(a + 0.6))
    return union(segment(x0, y0, x1, y1, w), segment(*left, x1, y1, w), segment(*right, x1, y1, w))


def g_folder(c, s, state, colour=FOLDER, mark=None):
    halo(c, s, state)
    col = state_colour(colour, state)
    c.fill(rrect(s * 0.08, s * 0.2, s * 0.5, s * 0.4, s * 0.06), darker(col, 0.1))
    c.fill(rrect(s * 0.08, s * 0.3, s * 0.92, s * 0.84, s * 0.08), col)
    if mark:
        mark(c, s)


def folder_with(mark, colour=FOLDER):
    return lambda c, s, state: g_folder(c, s, state, colour, mark)


def g_drive(c, s, state):
    halo(c, s, state)
    c.fill(rrect(s * 0.1, s * 0.32, s * 0.9, s * 0.72, s * 0.1), state_colour(GREY, state))
    c.flat(circle(s * 0.76, s * 0.52, s * 0.06), GREEN)
    c.flat(segment(s * 0.2, s * 0.52, s * 0.56, s * 0.52, max(1, s * 0.06)), lighter(GREY, 0.6))


def g_cd(c, s, state, slash=False):
    halo(c, s, state)
    c.fill(circle(s / 2, s / 2, s * 0.42), state_colour((200, 210, 226), state), outline=darker(SKY, 0.4))
    c.flat(circle(s / 2, s / 2, s * 0.3), (230, 214, 250), alpha=0.6)
    c.fill(circle(s / 2, s / 2, s * 0.1), PAPER, outline=darker(SKY, 0.4))
    if slash:
        c.flat(segment(s * 0.2, s * 0.8, s * 0.8, s * 0.2, max(1.6, s * 0.12)), RED)


def g_floppy(c, s, state):
    halo(c, s, state)
    c.fill(rrect(s * 0.14, s * 0.14, s * 0.86, s * 0.86, s * 0.06), state_colour(BLUE, state))
    c.fill(rrect(s * 0.28, s * 0.14, s * 0.7, s * 0.4, 0.5), PAPER, width=0)
    c.fill(rrect(s * 0.24, s * 0.56, s * 0.76, s * 0.86, 0.5), (236, 240, 246), width=0)


def g_usb(c, s, state, mark=None):
    halo(c, s, state)
    col = state_colour(TEAL, state)
    c.fill(rrect(s * 0.36, s * 0.06, s * 0.64, s * 0.3, 1), (200, 204, 210))
    c.fill(rrect(s * 0.26, s * 0.26, s * 0.74, s * 0.92, s * 0.1), col)
    if mark:
        mark(c, s)


def usb_with(mark):
    return lambda c, s, state: g_usb(c, s, state, mark)


def g_network(c, s, state):
    halo(c, s, state)
    col = state_colour(BLUE, state)
    c.fill(rrect(s * 0.22, s * 0.12, s * 0.78, s * 0.5, s * 0.06), col)
    c.flat(segment(s * 0.5, s * 0.5, s * 0.5, s * 0.78, max(1.2, s * 0.08)), NAVY)
    c.flat(segment(s * 0.16, s * 0.8, s * 0.84, s * 0.8, max(1.2, s * 0.08)), NAVY)


def g_computer(c, s, state):
    halo(c, s, state)
    c.fill(rrect(s * 0.1, s * 0.14, s * 0.9, s * 0.66, s * 0.06), state_colour(NAVY, state))
    c.fill(rrect(s * 0.17, s * 0.21, s * 0.83, s * 0.59, 0.5), lighter(SKY, 0.3), width=0)
    c.fill(rrect(s * 0.36, s * 0.66, s * 0.64, s * 0.78, 0.5), GREY, width=0)
    c.fill(rrect(s * 0.22, s * 0.78, s * 0.78, s * 0.88, s * 0.04), GREY)


def g_document(c, s, state, mark=None, colour=PAPER):
    halo(c, s, state)
    c.fill(polygon([(s * 0.2, s * 0.08), (s * 0.62, s * 0.08), (s * 0.8, s * 0.26), (s * 0.8, s * 0.92), (s * 0.2, s * 0.92)]),
           colour, outline=NAVY, width=max(1, s * 0.05))
    for k in range(4):
        y = s * (0.38 + 0.12 * k)
        c.flat(segment(s * 0.3, y, s * (0.7 if k % 2 else 0.62), y, max(1, s * 0.05)), SKY)
    if mark:
        mark(c, s)


def document_with(mark):
    return lambda c, s, state: g_document(c, s, state, mark)


def g_star(c, s, state, colour=GOLD):
    halo(c, s, state)
    pts = []
    for k in range(10):
        r = s * (0.44 if k % 2 == 0 else 0.2)
        a = -math.pi / 2 + k * math.pi / 5
        pts.append((s / 2 + r * math.cos(a), s * 0.53 + r * math.sin(a)))
    c.fill(polygon(pts), state_colour(colour, state))


def g_gear(c, s, state):
    halo(c, s, state)
    col = state_colour(GREY, state)
    teeth = []
    for k in range(16):
        r = s * (0.44 if k % 2 == 0 else 0.34)
        a = k * math.pi / 8
        teeth.append((s / 2 + r * math.cos(a), s / 2 + r * math.sin(a)))
    c.fill(cut(polygon(teeth), circle(s / 2, s / 2, s * 0.13)), col)


def g_home(c, s, state):
    halo(c, s, state)
    col = state_colour(BLUE, state)
    c.fill(polygon([(s * 0.5, s * 0.1), (s * 0.92, s * 0.48), (s * 0.08, s * 0.48)]), RED)
    c.fill(rrect(s * 0.2, s * 0.46, s * 0.8, s * 0.9, 1), col)
    c.fill(rrect(s * 0.43, s * 0.62, s * 0.57, s * 0.9, 0.5), PAPER, width=0)


def g_book(c, s, state):
    halo(c, s, state)
    col = state_colour(PURPLE, state)
    c.fill(rrect(s * 0.16, s * 0.1, s * 0.84, s * 0.9, s * 0.06), col)
    c.fill(rrect(s * 0.26, s * 0.1, s * 0.84, s * 0.82, s * 0.04), PAPER, width=0)
    c.flat(segment(s * 0.38, s * 0.3, s * 0.72, s * 0.3, max(1, s * 0.06)), col)
    c.flat(segment(s * 0.38, s * 0.44, s * 0.66, s * 0.44, max(1, s * 0.06)), col)


def g_update(c, s, state):
    badge(c, s, GREEN, state)
    c.flat(arrow(s * 0.5, s * 0.24, s * 0.5, s * 0.72, s, max(1.6, s * 0.13)), WHITE)


def g_search(c, s, state, colour=NAVY):
    halo(c, s, state)
    col = state_colour(colour, state)
    c.fill(segment(s * 0.6, s * 0.6, s * 0.88, s * 0.88, s * 0.14), col)
    c.fill(circle(s * 0.42, s * 0.42, s * 0.26), lighter(SKY, 0.55), outline=col, width=max(1.2, s * 0.08))


def g_search_new(c, s, state):
    g_search(c, s, state)
    c.fill(regular(s * 0.8, s * 0.2, s * 0.16, 5, -math.pi / 2), GOLD)


def g_search_grey(c, s, state):
    g_search(c, s, "off", GREY)


def g_stop_blank(c, s, state):
    halo(c, s, state)
    c.fill(regular(s / 2, s / 2, s / 2 - 1, 8, math.pi / 8), state_colour((196, 120, 116), state))


def g_sync(c, s, state, colour=GREEN):
    badge(c, s, colour, state)
    w = max(1.5, s * 0.1)
    c.flat(arrow(s * 0.28, s * 0.4, s * 0.72, s * 0.4, s, w), WHITE)
    c.flat(arrow(s * 0.72, s * 0.62, s * 0.28, s * 0.62, s, w), WHITE)


def g_direction(kind):
    def draw(c, s, state):
        halo(c, s, state)
        col = state_colour(BLUE, state)
        w = max(2, s * 0.12)
        if kind == "left":
            c.fill(arrow(s * 0.85, s * 0.5, s * 0.15, s * 0.5, s, w), col)
        elif kind == "right":
            c.fill(arrow(s * 0.15, s * 0.5, s * 0.85, s * 0.5, s, w), col)
        elif kind == "both":
            c.fill(union(arrow(s * 0.2, s * 0.34, s * 0.85, s * 0.34, s, w), arrow(s * 0.8, s * 0.66, s * 0.15, s * 0.66, s, w)), col)
        else:
            g_prohibit(c, s, state)
    return draw


def g_prohibit(c, s, state):
    halo(c, s, state)
    r = s * 0.4
    ring = cut(circle(s / 2, s / 2, r), circle(s / 2, s / 2, r - max(2, s * 0.12)))
    c.fill(union(ring, segment(s * 0.24, s * 0.76, s * 0.76, s * 0.24, max(2, s * 0.12))), state_colour(RED, state))


def g_tick(c, s, state):
    halo(c, s, state)
    c.flat(check_mark(s, max(2, s * 0.18)), state_colour(GREEN, state))


def g_ellipsis(colour, starred=False):
    def draw(c, s, state):
        c.fill(rrect(1, s * 0.25, s - 1, s * 0.75, s * 0.2), state_colour(colour, state))
        for k in range(3):
            c.flat(circle(s * (0.3 + 0.2 * k), s * 0.5, max(1, s * 0.07)), WHITE)
        if starred:
            c.fill(regular(s * 0.82, s * 0.22, s * 0.16, 5, -math.pi / 2), GOLD)
    return draw


def g_speaker(c, s, state):
    halo(c, s, state)
    col = state_colour(NAVY, state)
    c.fill(polygon([(s * 0.14, s * 0.38), (s * 0.32, s * 0.38), (s * 0.55, s * 0.18), (s * 0.55, s * 0.82), (s * 0.32, s * 0.62), (s * 0.14, s * 0.62)]), col)
    for r in (0.18, 0.3):
        arc = [(s * 0.55 + s * r * math.cos(a), s * 0.5 + s * r * math.sin(a)) for a in [-0.8 + 0.2 * k for k in range(9)]]
        c.flat(polyline(arc, max(1, s * 0.06)), col)


def g_eject(c, s, state):
    badge(c, s, GREY, state)
    c.flat(polygon([(s * 0.5, s * 0.26), (s * 0.74, s * 0.54), (s * 0.26, s * 0.54)]), WHITE)
    c.flat(rrect(s * 0.26, s * 0.62, s * 0.74, s * 0.7, 0.5), WHITE)


def g_hourglass(c, s, state):
    halo(c, s, state)
    col = state_colour(AMBER, state)
    c.fill(polygon([(s * 0.25, s * 0.12), (s * 0.75, s * 0.12), (s * 0.54, s * 0.5), (s * 0.75, s * 0.88), (s * 0.25, s * 0.88), (s * 0.46, s * 0.5)]), col)


def g_play(c, s, state):
    badge(c, s, GREEN, state)
    c.flat(polygon([(s * 0.4, s * 0.3), (s * 0.72, s * 0.5), (s * 0.4, s * 0.7)]), WHITE)


def g_pause(c, s, state):
    badge(c, s, AMBER, state)
    c.flat(union(rrect(s * 0.34, s * 0.3, s * 0.45, s * 0.7, 0.5), rrect(s * 0.55, s * 0.3, s * 0.66, s * 0.7, 0.5)), WHITE)


def g_stop_media(colour):
    def draw(c, s, state):
        badge(c, s, colour, state)
        c.flat(rrect(s * 0.34, s * 0.34, s * 0.66, s * 0.66, 0.5), WHITE)
    return draw


def g_calendar(c, s, state):
    halo(c, s, state)
    c.fill(rrect(s * 0.12, s * 0.16, s * 0.88, s * 0.88, s * 0.06), PAPER, outline=NAVY)
    c.fill(rrect(s * 0.12, s * 0.16, s * 0.88, s * 0.36, s * 0.06), state_colour(RED, state))
    for k in range(3):
        for j in range(2):
            c.flat(rrect(s * (0.22 + 0.2 * k), s * (0.46 + 0.18 * j), s * (0.34 + 0.2 * k), s * (0.56 + 0.18 * j), 0.5), SKY)


def g_pencil(c, s, state):
    halo(c, s, state)
    c.fill(polygon([(s * 0.2, s * 0.8), (s * 0.26, s * 0.6), (s * 0.66, s * 0.2), (s * 0.8, s * 0.34), (s * 0.4, s * 0.74)]), state_colour(AMBER, state))


def g_undo(c, s, state):
    badge(c, s, BLUE, state)
    arc = [(s * 0.5 + s * 0.2 * math.cos(a), s * 0.52 + s * 0.2 * math.sin(a)) for a in [math.pi * (-0.1 + 0.12 * k) for k in range(11)]]
    c.flat(polyline(arc, max(1.5, s * 0.11)), WHITE)
    c.flat(polygon([(s * 0.22, s * 0.38), (s * 0.4, s * 0.46), (s * 0.22, s * 0.6)]), WHITE)


def g_disk(c, s, state):
    halo(c, s, state)
    c.fill(rrect(s * 0.14, s * 0.14, s * 0.86, s * 0.86, s * 0.08), state_colour(BLUE, state))
    c.fill(rrect(s * 0.28, s * 0.14, s * 0.72, s * 0.42, 0.5), PAPER, width=0)
    c.fill(rrect(s * 0.28, s * 0.58, s * 0.72, s * 0.86, 0.5), lighter(SKY, 0.5), width=0)


def g_database(c, s, state):
    halo(c, s, state)
    col = state_colour(BLUE, state)
    c.fill(union(rrect(s * 0.18, s * 0.22, s * 0.82, s * 0.8, 0.5), circle(s * 0.5, s * 0.8, 0.01)), col)
    for y in (0.22, 0.42, 0.62, 0.8):
        c.fill(rrect(s * 0.18, s * (y - 0.08), s * 0.82, s * (y + 0.08), s * 0.08), lighter(col, 0.3 if y == 0.22 else 0.1))


def g_chevron(direction, dot=False):
    def draw(c, s, state):
        badge(c, s, BLUE, state)
        y0, y1 = (0.38, 0.62) if direction == "down" else (0.62, 0.38)
        c.flat(polyline([(s * 0.3, s * y0), (s * 0.5, s * y1), (s * 0.7, s * y0)], max(1.6, s * 0.13)), WHITE)
        if dot:
            c.fill(circle(s * 0.82, s * 0.2, s * 0.12), GOLD)
    return draw


def g_quote(c, s, state, on=True):
    halo(c, s, state)
    col = state_colour(TEAL if on else GREY, state)
    c.fill(union(rrect(s * 0.1, s * 0.14, s * 0.9, s * 0.7, s * 0.14), polygon([(s * 0.26, s * 0.66), (s * 0.46, s * 0.66), (s * 0.22, s * 0.9)])), col)
    for k in range(2):
        y = s * (0.34 + 0.16 * k)
        c.flat(segment(s * 0.24, y, s * (0.76 if k == 0 else 0.6), y, max(1, s * 0.06)), WHITE)


def g_refresh(c, s, state):
    badge(c, s, AMBER, state)
    arc = [(s * 0.5 + s * 0.22 * math.cos(a), s * 0.5 + s * 0.22 * math.sin(a)) for a in [0.3 + 0.5 * k for k in range(11)]]
    c.flat(polyline(arc, max(1.5, s * 0.11)), WHITE)
    c.flat(polygon([(s * 0.72, s * 0.3), (s * 0.76, s * 0.56), (s * 0.54, s * 0.46)]), WHITE)


def g_flag(kind):
    def draw(c, s, state):
        w, h = s, s * 0.7
        y0 = (s - h) / 2
        box = rrect(1, y0, w - 1, y0 + h, 1.5)
        if kind == "ES":
            c.fill(box, (198, 11, 30), width=0, light=False)
            c.flat(rrect(1, y0 + h / 4, w - 1, y0 + 3 * h / 4, 0), (255, 196, 0))
        elif kind == "FR":
            c.fill(box, WHITE, width=0, light=False)
            c.flat(rrect(1, y0, w / 3, y0 + h, 1.5), (0, 85, 164))
            c.flat(rrect(2 * w / 3, y0, w - 1, y0 + h, 1.5), (239, 65, 53))
        else:
            c.fill(box, (1, 33, 105), width=0, light=False)
            c.flat(union(segment(1, y0, w - 1, y0 + h, s * 0.12), segment(w - 1, y0, 1, y0 + h, s * 0.12)), WHITE)
            c.flat(union(rrect(w * 0.42, y0, w * 0.58, y0 + h, 0), rrect(1, y0 + h * 0.38, w - 1, y0 + h * 0.62, 0)), WHITE)
            c.flat(union(rrect(w * 0.46, y0, w * 0.54, y0 + h, 0), rrect(1, y0 + h * 0.43, w - 1, y0 + h * 0.57, 0)), (200, 16, 46))
        c.fill(box, WHITE, outline=darker(GREY, 0.2), width=0.8, light=False, alpha=0.0)
    return draw


def g_tab(mark):
    """A vertical tab beside the results (20 x 182) that shows or hides a tree."""
    def draw(c, w, h, shown):
        col = BLUE if shown else GREY
        c.fill(rrect(1, 1, w - 1, h - 1, 6), lighter(col, 0.15))
        icon_canvas = Canvas(16, 16)
        mark(icon_canvas, 16, "normal")
        paste(c, icon_canvas, (w - 16) // 2, 8)
        arrow_y = h - 20
        if shown:
            c.flat(polyline([(w * 0.65, arrow_y), (w * 0.35, arrow_y + 5), (w * 0.65, arrow_y + 10)], 2), WHITE)
        else:
            c.flat(polyline([(w * 0.35, arrow_y), (w * 0.65, arrow_y + 5), (w * 0.35, arrow_y + 10)], 2), WHITE)
        for k in range(3):
            c.flat(circle(w / 2, h / 2 - 8 + 8 * k, 1.6), WHITE)
    return draw


def selected(glyph):
    """The selected form of a location picture: on a blue highlight."""
    def draw(c, s, state):
        c.fill(rrect(0, 0, s, s, 3), (196, 216, 242), outline=SKY, width=1, light=False)
        glyph(c, s, state)
    return draw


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
    # soft waves across the band, clear of the mark (the progress window
    # shows the band's left end only)
    for k, (amp, off, colour, a) in enumerate(((10, 0.55, WHITE, 0.35), (7, 0.72, SKY, 0.25), (5, 0.85, WHITE, 0.3))):
        wave = lambda x, y, amp=amp, off=off, k=k: abs(y - (h * off + amp * math.sin(x / (60.0 + 20 * k) + k))) - 2.5
        c.fill(wave, colour, width=0, light=False, alpha=a, box=(160, 0, w, h))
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
pair(637, 639, g_notice, 32, alt=(638, 636))
pair(426, 428, g_question, 32, alt=(427, 429))
pair(596, 597, g_ok, 16, alt=(598, 599))
pair(455, 454, g_no, 16)
pair(635, 633, g_cancel, 16)
# Stop signs (progress window's Cancel, the search button while searching)
# and the search button's other looks.
pair(375, 376, g_stop, 24)
pair(362, 363, g_stop, 24)
SKIN[351] = icon(g_stop, 24)
pair(378, 377, g_stop_blank, 24)
SKIN[350] = icon(g_stop_blank, 24)
pair(507, 506, g_search, 24)
SKIN[505] = icon(g_search_grey, 24)
SKIN[352] = icon(g_search_grey, 24)
SKIN[128] = icon(g_logo, 48)
SKIN[534] = header

# Main window: header and panel buttons.
pair(373, 374, g_database, 24, alt=(368, 369))        # sources menu
pair(439, 441, g_update, 24, alt=(440, 442))          # program update / sync pairs
pair(559, 560, usb_with(plus), 32)                    # new external source
pair(567, 568, usb_with(lambda c, s: c.fill(regular(s * 0.5, s * 0.6, s * 0.14, 6), WHITE, width=0)), 32)  # external sources
pair(401, 403, on_badge(GREEN, plus), 20, alt=(402, 404))   # add
pair(405, 407, on_badge(RED, minus), 20, alt=(406, 408))    # remove
pair(443, 445, g_pencil, 20, alt=(444, 446))          # rename
pair(620, 619, folder_with(plus), 20)                 # new folder
pair(592, 591, g_refresh, 20)                         # force index update
pair(588, 589, lambda c, s, st: g_quote(c, s, st, True), 20)    # context mode on
pair(590, 587, lambda c, s, st: g_quote(c, s, st, False), 20)   # context mode off
pair(575, 573, g_quote, 20)                           # get the contexts
SKIN[621] = icon(usb_with(lambda c, s: c.fill(regular(s * 0.5, s * 0.6, s * 0.16, 5, -math.pi / 2), GOLD)), 24)  # U3 badge
SKIN[716] = icon(usb_with(lambda c, s: c.flat(circle(s * 0.5, s * 0.6, s * 0.1), WHITE)), 24)  # portable badge
SKIN[153] = icon(g_flag("ES"), 20)
SKIN[154] = icon(g_flag("FR"), 20)
SKIN[152] = icon(g_flag("EN"), 20)
pair(503, 504, g_star, 20)                            # save the criteria
pair(387, 388, g_search_new, 24, alt=(365, 366))      # new search
SKIN[310] = icon(g_chevron("down"), 20)               # advanced panel, closed, empty
SKIN[332] = icon(g_chevron("down", True), 20)         # closed, criteria set
SKIN[306] = icon(g_chevron("up"), 20)                 # open
pair(397, 399, document_with(lambda c, s: c.fill(polygon([(s * 0.5, s * 0.52), (s * 0.86, s * 0.72), (s * 0.5, s * 0.92)]), GREEN)), 32, alt=(398, 400))  # build the index
pair(393, 395, g_computer, 32, alt=(394, 396))        # local sources, the computer
pair(385, 386, g_gear, 32, alt=(371, 372))            # options
pair(622, 624, folder_with(lambda c, s: c.flat(circle(s * 0.5, s * 0.58, s * 0.13), WHITE)), 20, alt=(626, 625))  # folder help
# Results: media buttons, the folder result, the sign of a missing snippet.
pair(542, 539, g_play, 16)
SKIN[539] = icon(g_pause, 16)
SKIN[544] = icon(g_stop_media(GREY), 16)
SKIN[536] = icon(g_stop_media(RED), 16)
SKIN[547] = icon(g_folder, 32)
SKIN[474] = icon(g_hourglass, 16)
# Information dialog.
pair(431, 433, g_home, 32, alt=(432, 434))
pair(602, 600, g_book, 32, alt=(605, 603))
SKIN[554] = icon(g_calendar, 24)
# Sources: location pictures (16 x 16) and their selected forms.
LOCATIONS = {163: g_usb, 164: g_cd, 165: g_floppy, 166: g_drive, 167: g_network, 169: g_drive,
             170: folder_with(None), 171: g_star, 328: document_with(None), 586: lambda c, s, st: g_cd(c, s, st, True),
             174: folder_with(None), 176: g_star, 336: document_with(None)}
for rid, glyph in LOCATIONS.items():
    SKIN[rid] = icon(glyph, 16)
for rid, glyph in {180: g_drive, 182: g_star, 183: folder_with(None), 184: g_network, 185: g_usb, 186: g_floppy,
                   188: g_drive, 190: g_cd, 337: document_with(None), 1137: lambda c, s, st: g_cd(c, s, st, True)}.items():
    SKIN[rid] = icon(selected(glyph), 16)
SKIN[338] = icon(g_ellipsis(BLUE), 16)
SKIN[339] = icon(g_ellipsis(GREY), 16)
SKIN[453] = icon(g_ellipsis(BLUE, True), 16)
SKIN[340] = icon(g_ellipsis(GREY, True), 16)      # all types, of a pair or source left out
# A cell whose options don't apply (a two-way pair has no delete or move).
SKIN[690] = icon(lambda c, s, st: c.fill(rrect(s * 0.3, s * 0.45, s * 0.7, s * 0.55, 0.5), GREY), 16)
SKIN[457] = icon(g_tick, 16)
SKIN[456] = icon(g_prohibit, 16)
SKIN[177] = icon(on_badge(GREEN, plus), 16)
SKIN[178] = icon(on_badge(RED, minus), 16)
SKIN[179] = icon(g_cancel, 16)
SKIN[172] = icon(document_with(lambda c, s: c.fill(regular(s * 0.72, s * 0.76, s * 0.2, 4), AMBER)), 32)  # file types
pair(469, 470, g_undo, 20, alt=(472, 471))
pair(476, 475, g_cd, 32)                              # CD/DVD index
pair(489, 490, g_eject, 20)
pair(410, 412, g_speaker, 20, alt=(411, 413))
pair(414, 416, folder_with(None), 16, alt=(415, 417))
SKIN[494] = icon(lambda c, s, st: g_cd(c, s, st, True), 32)
pair(486, 488, g_hourglass, 32, alt=(487, 485))
# Synchronisation.
pair(679, 680, lambda c, s, st: g_sync(c, s, st, BLUE), 32)
pair(669, 667, g_sync, 20)
pair(672, 670, document_with(lambda c, s: c.fill(circle(s * 0.66, s * 0.7, s * 0.16), lighter(SKY, 0.4), outline=NAVY)), 20)
pair(709, 711, g_disk, 20)
pair(660, 661, g_direction("left"), 32)
pair(666, 658, g_direction("right"), 32)
pair(663, 664, g_direction("both"), 32)
pair(678, 673, g_direction("never"), 32)
SKIN[695] = icon(g_pencil, 32)
pair(698, 696, g_back, 24)                            # pair wizard: back
pair(701, 699, g_ok, 24)                              # finish
SKIN[700] = icon(g_ok, 24, "off")                     # finish, not yet possible
pair(1210, 1211, usb_with(None), 40)
SKIN[1220] = icon(g_direction("left"), 40)
SKIN[1221] = icon(g_direction("both"), 40)
SKIN[1222] = icon(g_direction("right"), 40)
pair(1223, 1224, folder_with(None), 24)
pair(1225, 1226, folder_with(None), 24)
# The sync pairs grid: each direction and option box of a pair, in colour
# for a pair that takes part and greyed for one that doesn't.
for rid, glyph, state in ((652, g_direction("left"), "normal"), (655, g_direction("left"), "off"),
                          (651, g_direction("right"), "normal"), (654, g_direction("right"), "off"),
                          (650, g_direction("both"), "normal"), (653, g_direction("both"), "off"),
                          (675, g_direction("never"), "normal"), (674, g_direction("never"), "off"),
                          (684, g_checkbox(True), "normal"), (688, g_checkbox(True), "off"),
                          (685, g_checkbox(False), "normal"), (687, g_checkbox(False), "off")):
    SKIN[rid] = icon(glyph, 16, state)
# Tree tabs, tree images, pictures.
SKIN[226] = lambda: tab_image(g_star, True)
SKIN[227] = lambda: tab_image(g_star, False)
SKIN[617] = lambda: tab_image(folder_with(None), True)
SKIN[618] = lambda: tab_image(folder_with(None), False)
SKIN[241] = lambda: tree_strip()
SKIN[509] = lambda: overlay()
for rid, (kind, lang) in {1134: ("index", "EN"), 1135: ("index", "ES"), 1136: ("index", "FR"),
                          493: ("empty", "EN"), 491: ("empty", "ES"), 492: ("empty", "FR"),
                          631: ("portable", "EN"), 630: ("portable", "ES"), 632: ("portable", "FR")}.items():
    SKIN[rid] = (lambda kind=kind, lang=lang: main_picture(kind, lang))
for rid, lang in ((627, "EN"), (628, "ES"), (629, "FR")):
    SKIN[rid] = (lambda lang=lang: folder_help(lang))


# ---------------------------------------------------------------- criteria panel frame
# The frame round the main window's criteria panel: one line with rounded
# corners. Each piece is drawn at the size of the control that shows it
# (main_dialog_layout.cpp): the corners 16 x 16, the top stubs beside the
# title 40 x 16, the bottom edge as wide as the panel between its corners.
# The window draws the sides by repeating the corners' edge rows, so the
# line runs through every piece at the same place.
FRAME_INSET = 2.5       # the line's middle, from the panel's outer edge
FRAME_RADIUS = 10.0
FRAME_LINE = 1.6
FRAME_COLOUR = mix(SKY, BLUE, 0.35)
PANEL_WIDTH = 272


def frame_piece(w, h, left, top, right, bottom):
    """The frame's line in a w x h piece: the rounded rectangle whose edges
    are at `left`, `top`, `right`, `bottom` (piece coordinates; far-away
    values put an edge outside the piece)."""
    outline = rrect(left, top, right, bottom, FRAME_RADIUS)
    c = Canvas(w, h)
    c.flat(lambda x, y: abs(outline(x, y)) - FRAME_LINE / 2, FRAME_COLOUR)
    return c


FAR = 1000.0
FRAME_PIECES = {
    516: (16, 16, FRAME_INSET, FRAME_INSET, FAR, FAR),                  # top left
    517: (16, 16, -FAR, FRAME_INSET, 16 - FRAME_INSET, FAR),            # top right
    513: (16, 16, FRAME_INSET, -FAR, FAR, 16 - FRAME_INSET),            # bottom left
    514: (16, 16, -FAR, -FAR, 16 - FRAME_INSET, 16 - FRAME_INSET),      # bottom right
    510: (40, 16, -FAR, FRAME_INSET, FAR, FAR),                         # top stubs beside the title
    316: (40, 16, -FAR, FRAME_INSET, FAR, FAR),
    315: (40, 16, -FAR, FRAME_INSET, FAR, FAR),
    318: (PANEL_WIDTH - 32, 16, -FAR, -FAR, FAR, 16 - FRAME_INSET),     # bottom edge
}
for rid, piece in FRAME_PIECES.items():
    SKIN[rid] = (lambda piece=piece: frame_piece(*piece))


# ---------------------------------------------------------------- the program's mark, small
# The information button, the information dialog's title, the warning
# box's title and the start-up splash show the program's own mark, at the
# size of the header row's other command images.
pair(389, 390, g_logo, 24, alt=(358, 359))


def tab_image(mark, shown):
    c = Canvas(20, 182)
    g_tab(mark)(c, 20, 182, shown)
    return c


def tree_strip():
    """Bitmap 241: 24 images of 18 x 16 for the two trees; each pair is the
    selected form, then the normal one. The pairs the trees use: 2/3 a folder
    and 4/5 a saved search (saved searches); 8/9 a folder, 10/11 a file,
    12/13 a file on external media, 14/15 a folder path and 20/21 a path on
    the program's own device (fixed selections)."""
    own_device = usb_with(lambda c, s: c.fill(regular(s * 0.5, s * 0.6, s * 0.16, 5, -math.pi / 2), GOLD))
    kinds = [g_search, folder_with(None), g_star, document_with(None), folder_with(None), document_with(None),
             usb_with(None), folder_with(None), folder_with(None), g_cd, own_device, g_network]
    c = Canvas(18 * 24, 16)
    for k, glyph in enumerate(kinds):
        for sel in (0, 1):
            one = Canvas(16, 16)
            if sel == 0:
                one.fill(rrect(0, 0, 16, 16, 3), (196, 216, 242), outline=SKY, width=1, light=False)
            glyph(one, 16, "normal")
            paste(c, one, (2 * k + sel) * 18 + 1, 0)
    return c


def overlay():
    """Bitmap 509, drawn over the header: a soft highlight with three dots."""
    c = Canvas(160, 36)
    c.fill(rrect(0, 4, 160, 32, 14), WHITE, width=0, light=False, alpha=0.35)
    for k in range(3):
        c.flat(circle(24 + 16 * k, 18, 4), [BLUE, SKY, GOLD][k])
    c.flat(segment(78, 18, 146, 18, 3), NAVY, alpha=0.5)
    return c


# The page buttons' rows on the picture pages (build the index / new local
# source, new external source / external sources): the window puts them at
# these heights over the picture, their images at x 46 (main_dialog_layout.cpp).
# label_pictures.py writes each button's words beside its image.
PAGE_BUTTON_ROWS = (300, 350)


def main_picture(kind, lang, w=560, h=420):
    """The main window's large pictures: welcome, no index yet, portable.
    The top and the button rows stay clear for the words label_pictures.py
    writes on them."""
    c = Canvas(w, h, WHITE)
    for y in range(h):
        col = mix((248, 251, 255), BOTTOM, y / h)
        for x in range(w):
            c.px[y][x] = list(col) + [255]
    c.fill(circle(w * 0.5, h * 1.25, h * 0.85), PALE, width=0, light=False)
    c.flat(segment(28, 96, w - 28, 96, 1), SKY, alpha=0.6)
    if kind != "index":
        for top in PAGE_BUTTON_ROWS:
            c.fill(rrect(40, top, w - 56, top + 40, 10), WHITE, outline=SKY, width=1, light=False, alpha=0.7)
    if kind == "index":
        for dx in (-70, 0, 70):
            doc = Canvas(100, 100)
            g_document(doc, 100, "normal")
            paste(c, doc, int(w / 2 - 50 + dx), int(112 + abs(dx) * 0.3))
        big = Canvas(160, 160)
        g_search(big, 160, "normal", BLUE)
        paste(c, big, int(w / 2 - 30), 140)
    elif kind == "empty":
        c.fill(rrect(w / 2 - 95, 180, w / 2 + 95, 286, 12), lighter(FOLDER, 0.2))
        c.fill(rrect(w / 2 - 95, 180, w / 2 + 95, 208, 9), FOLDER)
        big = Canvas(92, 92)
        g_update(big, 92, "normal")
        paste(c, big, int(w / 2 - 46), 104)
    else:
        usb = Canvas(150, 150)
        g_usb(usb, 150, "normal")
        paste(c, usb, int(w / 2 - 130), 116)
        big = Canvas(150, 150)
        g_search(big, 150, "normal", BLUE)
        paste(c, big, int(w / 2 - 10), 130)
    flag = Canvas(28, 28)
    g_flag(lang)(flag, 28, "normal")
    paste(c, flag, w - 40, h - 34)
    return c


def folder_help(lang, w=480, h=300):
    """The folder help picture: folders, the saved searches and the fixed
    selections that point into them."""
    c = Canvas(w, h)
    c.fill(rrect(0, 0, w, h, 16), PAPER, outline=SKY, width=2, light=False)
    nodes = [(40, 30, 0), (100, 100, 1), (100, 170, 1), (160, 240, 2)]
    for (x, y, depth) in nodes[1:]:
        c.flat(polyline([(x - 36, 62), (x - 36, y + 24), (x, y + 24)], 2), SKY)
    for x, y, depth in nodes:
        f = Canvas(48, 48)
        g_folder(f, 48, "normal")
        paste(c, f, x, y)
    for x, y, glyph in ((300, 60, g_star), (300, 150, g_search), (300, 230, g_usb)):
        one = Canvas(48, 48)
        glyph(one, 48, "normal")
        paste(c, one, x, y)
        c.flat(arrow(x - 8, y + 24, 168, y + 24, 48, 3), BLUE, alpha=0.6)
    flag = Canvas(28, 28)
    g_flag(lang)(flag, 28, "normal")
    paste(c, flag, w - 40, h - 34)
    return c


def main(argv):
    wanted = {int(a) for a in argv[1:]} or set(SKIN)
    for rid in sorted(wanted):
        SKIN[rid]().png(os.path.join(HERE, "%d.png" % rid))
    print("drew %d images" % len(wanted))


if __name__ == "__main__":
    main(sys.argv)
