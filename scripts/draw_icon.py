#!/usr/bin/env python3
"""Draws Karrowen's icon: a pale key standing upright, an amber light glowing inside its bow and a
golden crescent moon at the bow's upper right, on a near-black square with softened corners.

Every shape is a signed distance field on a 256-unit canvas, so each size is rendered from the
vectors themselves (edge coverage from the distance, no bitmap scaling). Pure Python + zlib.

    python3 scripts/draw_icon.py            # writes launcher/resources/*.png, karrowen.ico, web/assets/icon-180.png
"""
import math
import os
import struct
import sys
import zlib

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
TOUCH_SIZE = 180

BG_TOP = (24, 20, 28)
BG_BOTTOM = (8, 7, 10)
KEY_LIGHT = (242, 234, 214)
KEY_SHADE = (190, 178, 156)
AMBER_CORE = (255, 236, 170)
AMBER = (255, 150, 30)
MOON = (242, 196, 84)
MOON_SHADE = (214, 150, 44)

# Key geometry in canvas units (256 across).
BOW_C = (118.0, 92.0)
BOW_R = 40.0  # centre line of the ring
SHAFT_X = 118.0
SHAFT_TOP = 128.0
SHAFT_BOTTOM = 224.0
COLLAR_Y = 140.0
TEETH = ((184.0, 36.0), (208.0, 26.0))  # (centre y, reach right of the shaft)
MOON_C = (186.0, 52.0)
MOON_R = 27.0
MOON_CUT = (199.0, 41.0)
MOON_CUT_R = 22.0


def clamp(x, lo=0.0, hi=1.0):
    return lo if x < lo else hi if x > hi else x


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def sd_circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def sd_box(x, y, x0, y0, x1, y1, r=0.0):
    """Rounded box from (x0,y0) to (x1,y1) with corner radius r."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def weight(size):
    """Small icons get bolder strokes so the key still reads at 16 pixels."""
    return 1.0 + clamp((48 - size) / 32.0) * 0.45


def sd_key(x, y, w):
    ring = abs(sd_circle(x, y, BOW_C[0], BOW_C[1], BOW_R)) - 11.0 * w
    half = 10.0 * w
    shaft = sd_box(x, y, SHAFT_X - half, SHAFT_TOP, SHAFT_X + half, SHAFT_BOTTOM, 4.0)
    collar = sd_box(x, y, SHAFT_X - half - 7, COLLAR_Y - 6 * w, SHAFT_X + half + 7, COLLAR_Y + 6 * w, 3.0)
    d = min(ring, shaft, collar)
    for ty, reach in TEETH:
        tooth = sd_box(x, y, SHAFT_X, ty - 8.0 * w, SHAFT_X + half + reach, ty + 8.0 * w, 3.0)
        d = min(d, tooth)
    return d


def sd_moon(x, y, w):
    outer = sd_circle(x, y, MOON_C[0], MOON_C[1], MOON_R)
    cut = sd_circle(x, y, MOON_CUT[0], MOON_CUT[1], MOON_CUT_R - 6 * (w - 1))
    return max(outer, -cut)


def sd_moon_disc(x, y):
    return sd_circle(x, y, MOON_C[0], MOON_C[1], MOON_R)


def over(dst, src, a):
    """Straight-alpha 'over' of colour src with coverage a onto dst (r, g, b, a)."""
    if a <= 0.0:
        return dst
    da = dst[3]
    oa = a + da * (1 - a)
    if oa <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    return tuple((src[i] * a + dst[i] * da * (1 - a)) / oa for i in range(3)) + (oa,)


def shade(size, px, py):
    """Colour of one pixel; (px, py) is the pixel centre in pixels."""
    s = 256.0 / size
    x, y = px * s, py * s
    aa = s  # one pixel in canvas units: edge coverage is 0.5 - d / aa
    w = weight(size)

    # Near-black square with softened corners, lit faintly from above.
    bg_d = sd_box(x, y, 0, 0, 256, 256, 46.0)
    bg = mix(BG_TOP, BG_BOTTOM, clamp(y / 256.0))
    px_col = (0.0, 0.0, 0.0, 0.0)
    px_col = over(px_col, bg, clamp(0.5 - bg_d / aa))
    if px_col[3] == 0.0:
        return px_col

    # Amber halo spilling from the bow onto the background.
    gd = math.hypot(x - BOW_C[0], y - BOW_C[1])
    halo = clamp(1.0 - gd / 120.0) ** 2.2 * 0.55
    px_col = over(px_col, AMBER, halo)

    # The light inside the bow: a bright core fading to amber at the ring.
    inner_r = BOW_R - 11.0 * w
    t = clamp(gd / (inner_r + 4.0))
    light = mix(AMBER_CORE, AMBER, t ** 0.8)
    px_col = over(px_col, light, clamp(1.0 - t ** 3) * clamp(0.5 - (gd - inner_r - 2) / aa))

    # Moon glow, then the moon itself with a darker inner edge.
    md = sd_moon(x, y, w)
    # The glow comes from the whole disc, so the moon's dark side shows faintly.
    px_col = over(px_col, MOON, clamp(1.0 - max(sd_moon_disc(x, y), 0.0) / 20.0) ** 2 * 0.16)
    moon_col = mix(MOON, MOON_SHADE, clamp(1.0 - math.hypot(x - MOON_CUT[0], y - MOON_CUT[1]) / (MOON_CUT_R + 10)))
    px_col = over(px_col, moon_col, clamp(0.5 - md / aa))

    # The key: pale bone, lighter at the top, warmed by the bow's light on its inner edge.
    kd = sd_key(x, y, w)
    if kd < aa:
        col = mix(KEY_LIGHT, KEY_SHADE, clamp((y - 50.0) / 180.0))
        warm = clamp(1.0 - (gd - inner_r) / 14.0) * (1.0 if gd < BOW_R + 11 * w else 0.0)
        col = mix(col, (255, 200, 120), warm * 0.45)
        px_col = over(px_col, col, clamp(0.5 - kd / aa))
    return px_col


def render(size):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r, g, b, a = shade(size, px + 0.5, py + 0.5)
            row += bytes((round(clamp(r / 255) * 255), round(clamp(g / 255) * 255), round(clamp(b / 255) * 255),
                          round(clamp(a) * 255)))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(images):
    """ICO file of PNG images; a 256-pixel entry is written as 0 in the directory."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return out + body


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    res = os.path.join(root, "launcher", "resources")
    os.makedirs(res, exist_ok=True)
    images = []
    for size in ICON_SIZES:
        data = png(size, render(size))
        with open(os.path.join(res, "icon-%d.png" % size), "wb") as f:
            f.write(data)
        images.append((size, data))
    with open(os.path.join(res, "karrowen.ico"), "wb") as f:
        f.write(ico(images))
    assets = os.path.join(root, "web", "assets")
    os.makedirs(assets, exist_ok=True)
    with open(os.path.join(assets, "icon-%d.png" % TOUCH_SIZE), "wb") as f:
        f.write(png(TOUCH_SIZE, render(TOUCH_SIZE)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
