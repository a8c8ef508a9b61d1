#!/usr/bin/python3
"""Draws the program's icon at the freedesktop hicolor sizes.

    make-icon.py OUTPUT_FOLDER

Writes OUTPUT_FOLDER/<n>x<n>/apps/pemtar.png for each size: a play mark on
a rounded blue square, the colours of the default skin.
"""

import os
import sys

from PIL import Image, ImageDraw

SIZES = (16, 32, 48, 64, 128, 256)
SCALE = 4


def draw(size):
    big = size * SCALE
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    paint = ImageDraw.Draw(image)
    margin = big * 0.06
    paint.rounded_rectangle((margin, margin, big - margin, big - margin), big * 0.2,
                            fill=(26, 44, 74, 255), outline=(66, 165, 245, 255),
                            width=max(SCALE, int(big * 0.04)))
    # The play mark, its centre a little right of the middle so it looks centred.
    left, right = big * 0.38, big * 0.72
    top, bottom = big * 0.28, big * 0.72
    paint.polygon([(left, top), (right, big / 2), (left, bottom)], fill=(66, 165, 245, 255))
    return image.resize((size, size), Image.LANCZOS)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-icon.py OUTPUT_FOLDER")
    for size in SIZES:
        folder = os.path.join(sys.argv[1], "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        draw(size).save(os.path.join(folder, "pemtar.png"))


if __name__ == "__main__":
    main()
