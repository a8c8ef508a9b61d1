#!/usr/bin/python3
"""Draws the start-up splash picture.

    make-splash.py OUTPUT_FILE

A 1920x1080 PNG: the icon's play mark on the default skin's dark blue, so
that the screen is not black while the interface loads. Flat colours keep
the file small and quick to decode.
"""

import os
import sys

from PIL import Image, ImageDraw

WIDTH, HEIGHT = 1920, 1080
SCALE = 2


def draw():
    image = Image.new("RGB", (WIDTH * SCALE, HEIGHT * SCALE), (12, 20, 34))
    paint = ImageDraw.Draw(image)
    side = 260 * SCALE
    cx, cy = WIDTH * SCALE / 2, HEIGHT * SCALE / 2
    box = (cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2)
    paint.rounded_rectangle(box, side * 0.2, fill=(26, 44, 74), outline=(66, 165, 245),
                            width=int(side * 0.04))
    left, right = box[0] + side * 0.38, box[0] + side * 0.72
    top, bottom = box[1] + side * 0.28, box[1] + side * 0.72
    paint.polygon([(left, top), (right, cy), (left, bottom)], fill=(66, 165, 245))
    return image.resize((WIDTH, HEIGHT), Image.LANCZOS)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-splash.py OUTPUT_FILE")
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[1])), exist_ok=True)
    draw().save(sys.argv[1], optimize=True)


if __name__ == "__main__":
    main()
