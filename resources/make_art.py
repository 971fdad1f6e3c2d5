#!/usr/bin/env python3
"""Draws the program's two pictures and writes them beside this script:

  logo.bmp      the preview bitmap "LOGO": 152 x 112, 24 bits, uncompressed,
                rows bottom-up; the product's name over a lake at dusk
  wendmere.ico  icon group 160: one 32 x 32 image with 256 colours, the
                same lake at dusk in a round frame

Everything is drawn here from numbers (a small built-in pixel font, gradients
and shapes), so the output is the same on every run. Run it again after a
change and commit both outputs: the build takes them as they are.
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# 5 x 7 capitals, one string per row, '#' set.
FONT = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "C": [" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    " ": ["     "] * 7,
}


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [[colour] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def text(self, message, x, y, scale, colour, shadow=None):
        for layer, (ox, oy, c) in enumerate(((1, 1, shadow), (0, 0, colour))):
            if c is None:
                continue
            pen = x
            for ch in message:
                for row, bits in enumerate(FONT[ch]):
                    for col, bit in enumerate(bits):
                        if bit == "#":
                            for sy in range(scale):
                                for sx in range(scale):
                                    self.put(pen + col * scale + sx + ox * scale // 2 + ox,
                                             y + row * scale + sy + oy * scale // 2 + oy, c)
                pen += 6 * scale

    @staticmethod
    def text_width(message, scale):
        return len(message) * 6 * scale - scale


def draw_logo():
    w, h = 152, 112
    c = Canvas(w, h)
    horizon = 72
    night, dusk, glow = (18, 22, 64), (120, 60, 110), (250, 170, 90)
    for y in range(horizon):
        t = y / (horizon - 1)
        colour = lerp(night, dusk, t / 0.7) if t < 0.7 else lerp(dusk, glow, (t - 0.7) / 0.3)
        for x in range(w):
            c.put(x, y, colour)
    # Sun on the horizon.
    for y in range(horizon):
        for x in range(w):
            d = math.hypot(x - 110, y - horizon)
            if d < 13:
                c.put(x, y, lerp((255, 230, 160), (255, 200, 120), d / 13))
    # Hills.
    for x in range(w):
        ridge = horizon - 8 - 7 * math.sin(x / 19.0) - 4 * math.sin(x / 7.0 + 1)
        for y in range(int(ridge), horizon):
            c.put(x, y, (34, 28, 52))
    # Lake with the sky's glow mirrored in bands.
    for y in range(horizon, h):
        t = (y - horizon) / (h - horizon - 1)
        base = lerp((70, 50, 90), (10, 14, 40), t)
        for x in range(w):
            ripple = 0.5 + 0.5 * math.sin(x / 3.0 + y * 1.7)
            glint = abs(x - 110) < 14 - t * 8 and ripple > 0.6
            c.put(x, y, lerp(base, (250, 190, 120), 0.55) if glint else base)
    name = "WENDMERE"
    scale = 3
    x = (w - Canvas.text_width(name, scale)) // 2
    c.text(name, x, 14, scale, (255, 248, 235), shadow=(20, 10, 30))
    sub = "SCREENSAVER"
    x = (w - Canvas.text_width(sub, 1)) // 2
    c.text(sub, x, 41, 1, (235, 220, 240))
    return c


def write_bmp24(canvas, path):
    row_bytes = (canvas.width * 3 + 3) & ~3
    image = bytearray()
    for y in range(canvas.height - 1, -1, -1):  # bottom-up
        row = bytearray()
        for r, g, b in canvas.pixels[y]:
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        image += row
    header = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0, len(image),
                         2835, 2835, 0, 0)
    offset = 14 + len(header)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(image), 0, 0, offset))
        f.write(header)
        f.write(image)


def draw_icon():
    size = 32
    c = Canvas(size, size)
    mask = [[False] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - 15.5, y - 15.5)
            if d > 15.5:
                mask[y][x] = True  # transparent corner
                continue
            if y < 19:
                colour = lerp((30, 36, 96), (230, 130, 90), y / 18)
                if math.hypot(x - 21, y - 18) < 6:
                    colour = (255, 220, 140)
            else:
                colour = lerp((60, 50, 100), (16, 20, 56), (y - 19) / 12)
                if (x + 2 * y) % 7 == 0 and abs(x - 21) < 6:
                    colour = (240, 180, 120)
            if d > 14.3:
                colour = (240, 236, 230)  # rim
            c.put(x, y, colour)
    # Hills in front of the sun.
    for x in range(size):
        ridge = 14 + 2 * math.sin(x / 4.0) + (x - 12) * (x - 12) / 30.0
        for y in range(int(ridge), 19):
            if not mask[y][x] and math.hypot(x - 15.5, y - 15.5) <= 14.3:
                c.put(x, y, (40, 30, 60))
    for y in range(size):
        for x in range(size):
            if mask[y][x]:
                c.put(x, y, (0, 0, 0))
    return c, mask


def quantise(canvas, mask):
    """A 256-entry palette: 6x6x6 colour cube, then a grey ramp."""
    palette = []
    levels = [0, 51, 102, 153, 204, 255]
    for r in levels:
        for g in levels:
            for b in levels:
                palette.append((r, g, b))
    while len(palette) < 256:
        v = int((len(palette) - 216) * 255 / 39)
        palette.append((v, v, v))

    def nearest(colour):
        return min(range(256), key=lambda i: sum((p - q) ** 2 for p, q in zip(palette[i], colour)))

    cache = {}
    indexes = []
    for y in range(canvas.height):
        row = []
        for x in range(canvas.width):
            colour = canvas.pixels[y][x]
            if colour not in cache:
                cache[colour] = nearest(colour)
            row.append(0 if mask[y][x] else cache[colour])
        indexes.append(row)
    return palette, indexes


def write_ico8(canvas, mask, path):
    palette, indexes = quantise(canvas, mask)
    size = canvas.width
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    body = bytearray(header)
    for r, g, b in palette:
        body += bytes((b, g, r, 0))
    for y in range(size - 1, -1, -1):
        body += bytes(indexes[y])
    mask_row_bytes = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        bits = bytearray(mask_row_bytes)
        for x in range(size):
            if mask[y][x]:
                bits[x // 8] |= 0x80 >> (x % 8)
        body += bits
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 8, len(body), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + body)


def main():
    write_bmp24(draw_logo(), os.path.join(HERE, "logo.bmp"))
    icon, mask = draw_icon()
    write_ico8(icon, mask, os.path.join(HERE, "wendmere.ico"))


if __name__ == "__main__":
    main()
