#!/usr/bin/env python3
"""Paints the sample slideshow pictures, 1.jpg to 5.jpg, into the folder
given as the first argument (the build's dist/data/images by way of its
sample-images folder), from numbers alone: skies, hills, water and stars
drawn with gradients, sines and a fixed random seed, so every run paints the
same pictures. The JPEG files are written by Debian's ImageMagick
(/usr/bin/convert, package imagemagick) from a PPM this script makes.
"""

import math
import os
import random
import subprocess
import sys
import tempfile

CONVERT = "/usr/bin/convert"


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def ramp(stops, t):
    """Colour at t along [(t0, colour0), (t1, colour1), ...]."""
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 0)
    return stops[-1][1]


def ridge(x, width, base, amplitude, seed):
    u = x / width
    return base - amplitude * (0.55 * math.sin(u * 7.1 + seed) + 0.3 * math.sin(u * 17.3 + seed * 2)
                               + 0.15 * math.sin(u * 41.0 + seed * 3))


def paint(width, height, sky, horizon, layers, water=None, sun=None, stars=0, seed=1):
    rng = random.Random(seed)
    star_set = {(rng.randrange(width), rng.randrange(int(height * horizon))) for _ in range(stars)}
    rows = []
    h_y = horizon * height
    for y in range(height):
        row = bytearray()
        for x in range(width):
            if y < h_y or water is None:
                c = ramp(sky, y / h_y if y < h_y else 1.0)
                if sun:
                    sx, sy, sr, sc = sun
                    d = math.hypot(x - sx * width, y - sy * height) / (sr * height)
                    if d < 1:
                        c = mix(sc, c, d ** 4)
                    elif d < 3:
                        c = mix(c, sc, 0.18 * (3 - d) / 2)
                if (x, y) in star_set:
                    c = mix(c, (255, 255, 240), 0.9)
            else:
                t = (y - h_y) / (height - h_y)
                mirrored = ramp(sky, max(0.0, 1.0 - t * 1.6))
                c = mix(mirrored, water, 0.45 + 0.4 * t)
                ripple = math.sin(x * 0.09 + y * 0.8) * math.sin(y * 0.35)
                c = mix(c, (255, 255, 255), 0.06 * max(0.0, ripple))
                if sun:
                    sx = sun[0] * width
                    if abs(x - sx) < (0.06 + 0.1 * t) * width and ripple > 0.2:
                        c = mix(c, sun[3], 0.5)
            for base, amplitude, colour, haze, lseed in layers:
                top = ridge(x, width, base * height, amplitude * height, lseed)
                if y >= top and (water is None or y < h_y):
                    depth = (y - top) / height
                    c = mix(colour, (0, 0, 0), depth * 0.8)
                    c = mix(c, ramp(sky, 0.9), haze)
            row += bytes(int(round(v)) for v in c)
        rows.append(bytes(row))
    return b"".join(rows)


PICTURES = [
    # 1: a lake at dusk between hills.
    dict(width=720, height=540, horizon=0.62,
         sky=[(0, (24, 30, 78)), (0.6, (128, 70, 120)), (1, (250, 170, 100))],
         layers=[(0.56, 0.05, (70, 55, 95), 0.35, 1.0), (0.61, 0.04, (35, 28, 50), 0.0, 2.5)],
         water=(20, 24, 60), sun=(0.68, 0.6, 0.05, (255, 220, 150)), seed=1),
    # 2: mountains at dawn, no water.
    dict(width=760, height=500, horizon=1.0,
         sky=[(0, (90, 140, 210)), (0.55, (220, 200, 210)), (1, (255, 210, 160))],
         layers=[(0.5, 0.16, (110, 120, 160), 0.45, 3.0), (0.7, 0.12, (60, 70, 100), 0.2, 5.0),
                 (0.88, 0.06, (30, 40, 45), 0.0, 7.0)],
         sun=(0.25, 0.45, 0.05, (255, 240, 200)), seed=2),
    # 3: a starry night over a still sea.
    dict(width=640, height=480, horizon=0.7,
         sky=[(0, (4, 6, 20)), (0.8, (16, 26, 60)), (1, (40, 60, 100))],
         layers=[(0.69, 0.015, (8, 10, 18), 0.0, 4.0)],
         water=(5, 8, 24), sun=(0.8, 0.2, 0.035, (240, 240, 225)), stars=260, seed=3),
    # 4: green hills under a summer sky.
    dict(width=600, height=450, horizon=1.0,
         sky=[(0, (60, 120, 200)), (0.7, (170, 210, 240)), (1, (220, 235, 245))],
         layers=[(0.62, 0.07, (90, 150, 80), 0.25, 6.0), (0.8, 0.06, (60, 120, 50), 0.0, 8.0),
                 (0.95, 0.03, (40, 90, 35), 0.0, 9.0)],
         sun=(0.8, 0.15, 0.06, (255, 250, 220)), seed=4),
    # 5: a grey morning by the shore.
    dict(width=560, height=560, horizon=0.55,
         sky=[(0, (120, 130, 145)), (1, (205, 205, 200))],
         layers=[(0.53, 0.03, (100, 105, 115), 0.5, 2.0)],
         water=(70, 85, 95), seed=5),
]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sample_pictures.py OUTPUT_FOLDER")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for number, layout in enumerate(PICTURES, start=1):
        pixels = paint(**layout)
        with tempfile.NamedTemporaryFile(suffix=".ppm", delete=False) as f:
            f.write(b"P6 %d %d 255\n" % (layout["width"], layout["height"]))
            f.write(pixels)
            ppm = f.name
        try:
            target = os.path.join(out, "%d.jpg" % number)
            subprocess.run([CONVERT, ppm, "-strip", "-quality", "88", target], check=True)
        finally:
            os.unlink(ppm)


if __name__ == "__main__":
    main()
