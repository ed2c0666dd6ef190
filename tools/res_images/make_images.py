#!/usr/bin/env python3
"""Draws the images of the program's skin (res/img) and its icon (winres/icon.ico).

Run after changing a drawing; the outputs are committed. Standard library only:
shapes are filled with 4 x 4 supersampling for soft edges, written as RGBA PNG.
"""
import math
import os
import struct
import sys
import zlib

SS = 4  # samples per pixel and axis


class Canvas:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.w, self.h = width, height
        self.px = [list(fill) for _ in range(width * height)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        r, g, b, a = colour
        sa = a / 255.0 * coverage
        dst = self.px[y * self.w + x]
        da = dst[3] / 255.0
        oa = sa + da * (1 - sa)
        if oa <= 0:
            return
        for i, c in enumerate((r, g, b)):
            dst[i] = round((c * sa + dst[i] * da * (1 - sa)) / oa)
        dst[3] = round(oa * 255)

    def shape(self, inside, colour, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            hits += 1
                self.blend(x, y, colour, hits / (SS * SS))

    def round_rect(self, x0, y0, x1, y1, r, colour):
        def inside(px, py):
            if not (x0 <= px < x1 and y0 <= py < y1):
                return False
            cx = min(max(px, x0 + r), x1 - r)
            cy = min(max(py, y0 + r), y1 - r)
            return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
        self.shape(inside, colour, (x0, y0, x1, y1))

    def circle(self, cx, cy, r, colour):
        self.shape(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r, colour,
                   (cx - r, cy - r, cx + r + 1, cy + r + 1))

    def ring(self, cx, cy, r, width, colour):
        self.shape(lambda px, py: (r - width) ** 2 <= (px - cx) ** 2 + (py - cy) ** 2 <= r * r,
                   colour, (cx - r, cy - r, cx + r + 1, cy + r + 1))

    def line(self, ax, ay, bx, by, width, colour):
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy

        def inside(px, py):
            t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
            qx, qy = ax + t * dx, ay + t * dy
            return (px - qx) ** 2 + (py - qy) ** 2 <= (width / 2) ** 2
        pad = width
        self.shape(inside, colour, (min(ax, bx) - pad, min(ay, by) - pad,
                                    max(ax, bx) + pad + 1, max(ay, by) + pad + 1))

    def polygon(self, points, colour):
        def inside(px, py):
            odd = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    odd = not odd
                j = i
            return odd
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.shape(inside, colour, (min(xs), min(ys), max(xs) + 1, max(ys) + 1))

    def vertical_gradient(self, top, bottom):
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = [round(top[i] + (bottom[i] - top[i]) * t) for i in range(4)]
            for x in range(self.w):
                self.px[y * self.w + x] = list(c)

    def rgba_rows(self):
        return [bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)
                for y in range(self.h)]


def png_bytes(canvas):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in canvas.rgba_rows())
    header = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def ico_bytes(canvases):
    """An icon file of 32-bit DIB images (readable from Windows XP on)."""
    images = []
    for c in canvases:
        rows = c.rgba_rows()
        xor = b"".join(bytes(v for i in range(c.w) for v in (row[4 * i + 2], row[4 * i + 1],
                                                                 row[4 * i], row[4 * i + 3]))
                       for row in reversed(rows))
        mask_stride = ((c.w + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(rows):
            bits = bytearray(mask_stride)
            for i in range(c.w):
                if row[4 * i + 3] < 128:
                    bits[i // 8] |= 0x80 >> (i % 8)
            mask += bits
        header = struct.pack("<IiiHHIIiiII", 40, c.w, c.h * 2, 1, 32, 0, len(xor) + len(mask),
                             0, 0, 0, 0)
        images.append((c.w, c.h, header + xor + bytes(mask)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for w, h, data in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(d for _, _, d in images)


BRAND = (0x2B, 0x6C, 0xE8, 0xFF)
BRAND_HOT = (0x4A, 0x86, 0xF5, 0xFF)
BRAND_PUSHED = (0x1D, 0x52, 0xB8, 0xFF)
DISABLED = (0xB8, 0xC0, 0xCC, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF, 0xFF)
GREY_LINE = (0xC8, 0xCE, 0xD8, 0xFF)
TEXT_DARK = (0x33, 0x3A, 0x46, 0xFF)


def button(fill, border=None, w=200, h=44, r=8):
    c = Canvas(w, h)
    if border:
        c.round_rect(0, 0, w, h, r, border)
        c.round_rect(1.5, 1.5, w - 1.5, h - 1.5, r - 1.5, fill)
    else:
        c.round_rect(0, 0, w, h, r, fill)
    return c


def glyph_button(draw, background):
    c = Canvas(28, 28)
    if background:
        c.round_rect(0, 0, 28, 28, 6, background)
    draw(c)
    return c


def close_glyph(colour):
    return lambda c: (c.line(9, 9, 19, 19, 2, colour), c.line(19, 9, 9, 19, 2, colour))


def min_glyph(colour):
    return lambda c: c.line(8.5, 14, 19.5, 14, 2, colour)


def gear_glyph(colour):
    def draw(c):
        for k in range(8):
            a = k * math.pi / 4
            c.line(14 + 6 * math.cos(a), 14 + 6 * math.sin(a), 14 + 9 * math.cos(a),
                   14 + 9 * math.sin(a), 3, colour)
        c.ring(14, 14, 7, 2.5, colour)
    return draw


def back_glyph(colour):
    return lambda c: (c.line(16, 8, 10, 14, 2, colour), c.line(10, 14, 16, 20, 2, colour))


def speed_glyph(colour):
    def draw(c):
        c.ring(14, 16, 9, 2, colour)
        c.line(14, 16, 19, 10, 2, colour)
        c.circle(14, 16, 2, colour)
    return draw


def pause_glyph(colour):
    return lambda c: (c.round_rect(9, 8, 12.5, 20, 1, colour), c.round_rect(15.5, 8, 19, 20, 1, colour))


def play_glyph(colour):
    return lambda c: c.polygon([(10, 7), (21, 14), (10, 21)], colour)


def stop_glyph(colour):
    return lambda c: c.round_rect(9, 9, 19, 19, 2, colour)


def check_box(selected, hot=False):
    c = Canvas(16, 16)
    if selected:
        c.round_rect(0, 0, 16, 16, 3, BRAND)
        c.line(4, 8.5, 7, 11.5, 2, WHITE)
        c.line(7, 11.5, 12.5, 5, 2, WHITE)
    else:
        c.round_rect(0, 0, 16, 16, 3, BRAND if hot else GREY_LINE)
        c.round_rect(1.5, 1.5, 14.5, 14.5, 2, WHITE)
    return c


def radio(selected):
    c = Canvas(16, 16)
    c.circle(8, 8, 7.5, BRAND if selected else GREY_LINE)
    c.circle(8, 8, 6, WHITE)
    if selected:
        c.circle(8, 8, 3.5, BRAND)
    return c


def disk_icon(kind):
    c = Canvas(16, 16)
    if kind == "space":
        c.circle(8, 8, 7.5, (0x2E, 0xB8, 0x6E, 0xFF))
        c.line(4.5, 8.5, 7, 11, 1.8, WHITE)
        c.line(7, 11, 11.5, 5.5, 1.8, WHITE)
    elif kind == "warning":
        c.polygon([(8, 0.5), (15.5, 15), (0.5, 15)], (0xF0, 0x8C, 0x1E, 0xFF))
        c.line(8, 5.5, 8, 10, 1.8, WHITE)
        c.circle(8, 12.5, 1.1, WHITE)
    else:
        c.circle(8, 8, 7.5, (0x3C, 0x8C, 0xE6, 0xFF))
        c.line(8, 8, 8, 4, 1.6, WHITE)
        c.line(8, 8, 11, 9.5, 1.6, WHITE)
    return c


def banner():
    # Drawn at the size the skin shows it (462 x 290): an image at its own
    # size is blended as it is, never resampled at start-up. The scene is
    # laid out on a 231 x 150 grid and scaled onto it.
    w, h = 462, 290
    sx, sy = w / 231.0, h / 150.0

    def at(points):
        return [(x * sx, y * sy) for x, y in points]
    c = Canvas(w, h)
    c.vertical_gradient((0x1B, 0x2A, 0x4E, 0xFF), (0x3D, 0x6F, 0xC9, 0xFF))
    c.polygon(at([(0, 120), (60, 70), (110, 110), (160, 55), (231, 118), (231, 150), (0, 150)]),
              (0x14, 0x21, 0x3D, 0xFF))
    c.polygon(at([(0, 135), (80, 100), (150, 130), (231, 95), (231, 150), (0, 150)]),
              (0x0E, 0x18, 0x2E, 0xFF))
    c.circle(178 * sx, 38 * sy, 16 * sx, (0xFF, 0xE9, 0xB0, 0xF0))
    for x, y in ((30, 20), (70, 40), (120, 18), (210, 70), (95, 60)):
        c.circle(x * sx, y * sy, 1.2 * sx, (0xFF, 0xFF, 0xFF, 0xC0))
    return c


def head_default():
    c = Canvas(64, 64)
    c.circle(32, 32, 31.5, (0xD5, 0xDD, 0xEA, 0xFF))
    c.circle(32, 25, 11, (0x9A, 0xA8, 0xBE, 0xFF))
    c.shape(lambda x, y: (x - 32) ** 2 / 400 + (y - 58) ** 2 / 300 <= 1 and
            (x - 32) ** 2 + (y - 32) ** 2 <= 31.5 ** 2, (0x9A, 0xA8, 0xBE, 0xFF))
    return c


def app_icon(size):
    c = Canvas(size, size)
    s = size / 48.0
    c.round_rect(2 * s, 2 * s, 46 * s, 46 * s, 10 * s, BRAND)
    c.polygon([(24 * s, 10 * s), (24 * s, 30 * s), (15 * s, 21 * s)], WHITE)
    c.polygon([(24 * s, 10 * s), (24 * s, 30 * s), (33 * s, 21 * s)], WHITE)
    c.line(24 * s, 9 * s, 24 * s, 26 * s, 5 * s, WHITE)
    c.round_rect(12 * s, 34 * s, 36 * s, 38.5 * s, 2 * s, WHITE)
    return c


def solid(w, h, colour):
    c = Canvas(w, h)
    c.round_rect(0, 0, w, h, 0.01, colour)
    return c


def images():
    out = {
        "bg.png": solid(8, 8, (0xF4, 0xF6, 0xFA, 0xFF)),
        "banner.png": banner(),
        "dialog_bg.png": button(WHITE, GREY_LINE, 370, 200, 10),
        "dialog_tips_bg.png": button(WHITE, GREY_LINE, 360, 220, 10),
        "edit_path_bg.png": button(WHITE, GREY_LINE, 318, 32, 4),
        "edit_speed_bg.png": button(WHITE, GREY_LINE, 100, 30, 4),
        "check_normal.png": check_box(False),
        "check_hot.png": check_box(False, True),
        "check_selected.png": check_box(True),
        "radio_normal.png": radio(False),
        "radio_selected.png": radio(True),
        "progress_bg.png": button((0xDC, 0xE3, 0xEE, 0xFF), None, 414, 8, 4),
        "progress_fore.png": button(BRAND, None, 414, 8, 4),
        "slider.png": solid(1, 1, (0, 0, 0, 0)),
        "disk_bar_bg.png": solid(8, 8, (0xE4, 0xE9, 0xF1, 0xFF)),
        "disk_used.png": solid(8, 8, (0x8A, 0x97, 0xAD, 0xFF)),
        "disk_need.png": solid(8, 8, (0xF0, 0x8C, 0x1E, 0xFF)),
        "ico_space.png": disk_icon("space"),
        "ico_warning.png": disk_icon("warning"),
        "ico_wait.png": disk_icon("wait"),
        "ico_percent.png": disk_icon("wait"),
    }
    # Buttons are drawn at the sizes the skins use them: an image of another
    # size is resampled when first drawn. The install button ("_w") and the
    # folder browse button ("_s") are in the first picture, so theirs match.
    primary = {"": (414, 48), "_w": (414, 44), "_m": (282, 44), "_h": (184, 44), "_d": (159, 40)}
    secondary = {"_s": (88, 32), "_m": (120, 44), "_h": (184, 44), "_d": (159, 40)}
    for suffix, (w, h) in primary.items():
        out["btn_primary%s_normal.png" % suffix] = button(BRAND, None, w, h)
        out["btn_primary%s_hot.png" % suffix] = button(BRAND_HOT, None, w, h)
        out["btn_primary%s_pushed.png" % suffix] = button(BRAND_PUSHED, None, w, h)
        out["btn_primary%s_disabled.png" % suffix] = button(DISABLED, None, w, h)
    for suffix, (w, h) in secondary.items():
        out["btn_secondary%s_normal.png" % suffix] = button(WHITE, GREY_LINE, w, h)
        out["btn_secondary%s_hot.png" % suffix] = button((0xEE, 0xF4, 0xFF, 0xFF), BRAND_HOT, w, h)
        out["btn_secondary%s_pushed.png" % suffix] = button((0xDD, 0xE8, 0xFC, 0xFF), BRAND_PUSHED, w, h)
    slider = Canvas(14, 14)
    slider.circle(7, 7, 6.5, WHITE)
    slider.ring(7, 7, 6.5, 2, BRAND)
    out["slider.png"] = slider
    glyphs = {
        "close": close_glyph, "min": min_glyph, "setting": gear_glyph, "back": back_glyph,
        "speed": speed_glyph,
    }
    for name, make in glyphs.items():
        out["btn_%s_normal.png" % name] = glyph_button(make(WHITE), None)
        out["btn_%s_hot.png" % name] = glyph_button(make(WHITE), (0xFF, 0xFF, 0xFF, 0x33))
        out["btn_%s_pushed.png" % name] = glyph_button(make(WHITE), (0x00, 0x00, 0x00, 0x33))
    dark = {"dlg_close": close_glyph, "pause": pause_glyph, "resume": play_glyph,
            "stop": stop_glyph}
    for name, make in dark.items():
        out["btn_%s_normal.png" % name] = glyph_button(make(TEXT_DARK), None)
        out["btn_%s_hot.png" % name] = glyph_button(make(BRAND), (0x2B, 0x6C, 0xE8, 0x1A))
        out["btn_%s_pushed.png" % name] = glyph_button(make(BRAND_PUSHED), (0x2B, 0x6C, 0xE8, 0x33))
    return out


def main():
    res = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "res")
    img = os.path.join(res, "img")
    os.makedirs(img, exist_ok=True)
    for name, canvas in sorted(images().items()):
        with open(os.path.join(img, name), "wb") as f:
            f.write(png_bytes(canvas))
    # Images the program names itself lie at the top of the skin source:
    # the login list's default picture and the two grey masks.
    top = {
        "default_head.png": head_default(),
        "mask_normal.png": solid(8, 8, (0x00, 0x00, 0x00, 0x80)),
        "mask_large.png": solid(8, 8, (0x00, 0x00, 0x00, 0xB0)),
    }
    for name, canvas in top.items():
        with open(os.path.join(res, name), "wb") as f:
            f.write(png_bytes(canvas))
    with open(os.path.join(res, "..", "winres", "icon.ico"), "wb") as f:
        f.write(ico_bytes([app_icon(48), app_icon(32)]))


if __name__ == "__main__":
    main()
