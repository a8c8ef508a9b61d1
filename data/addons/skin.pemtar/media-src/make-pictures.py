#!/usr/bin/python3
"""Draws every picture of the skin into a folder of PNG files.

    make-pictures.py OUTPUT_FOLDER

The pictures are white or grey shapes on transparency wherever the skin
tints them (focus frames, panels, icons), so one set serves every colour
theme. Shapes are drawn four times larger and scaled down, which gives
smooth edges without a vector renderer.
"""

import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter

SCALE = 4
WHITE = (255, 255, 255, 255)


def canvas(width, height):
    image = Image.new("RGBA", (width * SCALE, height * SCALE), (255, 255, 255, 0))
    return image, ImageDraw.Draw(image)


def finish(image, width, height):
    return image.resize((width, height), Image.LANCZOS)


def s(*values):
    return [v * SCALE for v in values]


def rounded_frame(size, radius, fill_alpha, line_alpha, line):
    """A square with round corners: the skin stretches it with a border."""
    image, draw = canvas(size, size)
    inset = line / 2
    draw.rounded_rectangle(s(inset, inset, size - inset, size - inset), radius * SCALE,
                           fill=(255, 255, 255, fill_alpha),
                           outline=(255, 255, 255, line_alpha), width=line * SCALE)
    return finish(image, size, size)


def background():
    """Deep blue ground, lighter towards the upper left, with two soft bands."""
    width, height = 960, 540
    image = Image.new("RGBA", (width, height))
    pixels = image.load()
    for y in range(height):
        for x in range(width):
            t = (x / width) * 0.55 + (y / height) * 0.45
            r = int(22 - 14 * t)
            g = int(40 - 26 * t)
            b = int(66 - 40 * t)
            pixels[x, y] = (r, g, b, 255)
    bands = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    draw = ImageDraw.Draw(bands)
    draw.polygon([(560, 540), (960, 120), (960, 260), (700, 540)], fill=(90, 150, 210, 28))
    draw.polygon([(420, 540), (960, 0), (960, 70), (500, 540)], fill=(120, 180, 230, 18))
    bands = bands.filter(ImageFilter.GaussianBlur(6))
    return Image.alpha_composite(image, bands)


def pointer():
    image, draw = canvas(32, 32)
    arrow = [(2, 2), (2, 26), (8, 20), (13, 30), (17, 28), (12, 18), (21, 18)]
    draw.polygon([(x * SCALE, y * SCALE) for x, y in arrow], fill=WHITE,
                 outline=(0, 0, 0, 255), width=2 * SCALE)
    return finish(image, 32, 32)


# Icons: 128 x 128, white on transparency.
def icon_videos(draw):
    draw.rounded_rectangle(s(14, 30, 114, 98), 10 * SCALE, outline=WHITE, width=8 * SCALE)
    draw.polygon(s(54, 46, 54, 82, 84, 64), fill=WHITE)


def icon_music(draw):
    draw.line(s(52, 94, 52, 26), fill=WHITE, width=8 * SCALE)
    draw.line(s(100, 84, 100, 16), fill=WHITE, width=8 * SCALE)
    draw.polygon(s(48, 22, 104, 12, 104, 30, 48, 40), fill=WHITE)
    draw.ellipse(s(22, 80, 56, 108), fill=WHITE)
    draw.ellipse(s(70, 70, 104, 98), fill=WHITE)


def icon_pictures(draw):
    draw.rounded_rectangle(s(12, 22, 116, 106), 8 * SCALE, outline=WHITE, width=8 * SCALE)
    draw.polygon(s(22, 96, 52, 58, 72, 80, 86, 66, 106, 96), fill=WHITE)
    draw.ellipse(s(78, 34, 96, 52), fill=WHITE)


def icon_tv(draw):
    draw.rounded_rectangle(s(10, 24, 118, 94), 8 * SCALE, outline=WHITE, width=8 * SCALE)
    draw.line(s(40, 110, 88, 110), fill=WHITE, width=8 * SCALE)
    draw.line(s(64, 94, 64, 108), fill=WHITE, width=8 * SCALE)


def icon_radio(draw):
    draw.ellipse(s(54, 54, 74, 74), fill=WHITE)
    for radius in (28, 48):
        box = s(64 - radius, 64 - radius, 64 + radius, 64 + radius)
        draw.arc(box, -45, 45, fill=WHITE, width=8 * SCALE)
        draw.arc(box, 135, 225, fill=WHITE, width=8 * SCALE)


def icon_addons(draw):
    for x, y in ((18, 18), (70, 18), (18, 70)):
        draw.rounded_rectangle(s(x, y, x + 40, y + 40), 8 * SCALE, fill=WHITE)
    draw.rounded_rectangle(s(70, 70, 110, 110), 8 * SCALE, outline=WHITE, width=7 * SCALE)


def icon_favourites(draw):
    points = []
    for i in range(10):
        radius = 54 if i % 2 == 0 else 22
        angle = math.radians(-90 + i * 36)
        points.append((64 + radius * math.cos(angle), 68 + radius * math.sin(angle)))
    draw.polygon([(x * SCALE, y * SCALE) for x, y in points], fill=WHITE)


def icon_weather(draw):
    draw.ellipse(s(22, 18, 70, 66), fill=WHITE)
    for i in range(8):
        angle = math.radians(i * 45)
        x1, y1 = 46 + 30 * math.cos(angle), 42 + 30 * math.sin(angle)
        x2, y2 = 46 + 40 * math.cos(angle), 42 + 40 * math.sin(angle)
        draw.line(s(x1, y1, x2, y2), fill=WHITE, width=6 * SCALE)
    # A transparent rim keeps the cloud apart from the sun.
    for box in ((40, 62, 80, 102), (64, 50, 108, 94), (30, 78, 118, 110)):
        draw.ellipse(s(box[0] - 5, box[1] - 5, box[2] + 5, box[3] + 5), fill=(0, 0, 0, 0))
    for box in ((40, 62, 80, 102), (64, 50, 108, 94)):
        draw.ellipse(s(*box), fill=WHITE)
    draw.rounded_rectangle(s(30, 80, 118, 110), 15 * SCALE, fill=WHITE)


def icon_settings(draw):
    for i in range(8):
        angle = math.radians(i * 45)
        x, y = 64 + 44 * math.cos(angle), 64 + 44 * math.sin(angle)
        draw.line(s(64, 64, x, y), fill=WHITE, width=18 * SCALE)
    draw.ellipse(s(28, 28, 100, 100), fill=WHITE)
    draw.ellipse(s(50, 50, 78, 78), fill=(0, 0, 0, 0))


def icon_power(draw):
    draw.arc(s(20, 24, 108, 112), -50, 230, fill=WHITE, width=10 * SCALE)
    draw.line(s(64, 12, 64, 66), fill=WHITE, width=10 * SCALE)


ICONS = {
    "videos": icon_videos,
    "music": icon_music,
    "pictures": icon_pictures,
    "tv": icon_tv,
    "radio": icon_radio,
    "addons": icon_addons,
    "favourites": icon_favourites,
    "weather": icon_weather,
    "settings": icon_settings,
    "power": icon_power,
}


def toast_info(draw):
    draw.ellipse(s(8, 8, 120, 120), outline=WHITE, width=8 * SCALE)
    draw.ellipse(s(56, 28, 72, 44), fill=WHITE)
    draw.rounded_rectangle(s(56, 54, 72, 100), 4 * SCALE, fill=WHITE)


def toast_warning(draw):
    draw.polygon(s(64, 8, 124, 116, 4, 116), outline=WHITE, width=8 * SCALE)
    draw.rounded_rectangle(s(56, 42, 72, 84), 4 * SCALE, fill=WHITE)
    draw.ellipse(s(56, 92, 72, 108), fill=WHITE)


def toast_error(draw):
    draw.ellipse(s(8, 8, 120, 120), fill=WHITE)
    # The cross is cut out of the disc.
    draw.line(s(40, 40, 88, 88), fill=(0, 0, 0, 0), width=14 * SCALE)
    draw.line(s(88, 40, 40, 88), fill=(0, 0, 0, 0), width=14 * SCALE)


def busy(draw):
    """Three quarters of a ring: the skin turns it while the interface waits."""
    draw.arc(s(12, 12, 116, 116), 0, 270, fill=WHITE, width=14 * SCALE)


def unknown_user(draw):
    """A head and shoulders: a profile without a picture of its own."""
    draw.ellipse(s(40, 14, 88, 62), fill=WHITE)
    draw.pieslice(s(18, 70, 110, 162), 180, 360, fill=WHITE)


TOAST_ICONS = {
    "DefaultIconInfo.png": toast_info,
    "DefaultIconWarning.png": toast_warning,
    "DefaultIconError.png": toast_error,
    "busy.png": busy,
    "unknown-user.png": unknown_user,
}


def icon(draw_function):
    image, draw = canvas(128, 128)
    draw_function(draw)
    return finish(image, 128, 128)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    pictures = {
        "background.png": background(),
        "pointer.png": pointer(),
        "button-focus.png": rounded_frame(48, 12, 255, 255, 2),
        "button-nofocus.png": rounded_frame(48, 12, 20, 36, 2),
        "panel.png": rounded_frame(48, 16, 255, 0, 1),
        "white.png": Image.new("RGBA", (8, 8), WHITE),
    }
    for name, draw_function in ICONS.items():
        pictures["icons/%s.png" % name] = icon(draw_function)
    for name, draw_function in TOAST_ICONS.items():
        pictures[name] = icon(draw_function)
    for name, image in pictures.items():
        image.save(os.path.join(out, name), optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
