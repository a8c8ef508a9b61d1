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


def switched_on(size, radius, fill_alpha, line_alpha, line, mark):
    """A toggle's frame when it is on: a bar down its left edge, inside the
    part the skin's border keeps unstretched across, in the mark's colour
    (white where the frame is faint, black where the tint fills it)."""
    image = rounded_frame(size, radius, fill_alpha, line_alpha, line)
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((4, 9, 9, size - 10), 2, fill=mark)
    return image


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


# The items' default icons, 128 x 128 like the menu's: the program names
# them by what an item is (a folder, a kind of file, a drive, a library
# node), and several names share one picture.
CLEAR = (0, 0, 0, 0)


def path(draw, points, width=8, fill=WHITE):
    """A closed outline with round joints."""
    xy = [(x * SCALE, y * SCALE) for x, y in points]
    draw.line(xy + xy[:2], fill=fill, width=width * SCALE, joint="curve")


def polyline(draw, points, width=8, fill=WHITE):
    draw.line([(x * SCALE, y * SCALE) for x, y in points], fill=fill, width=width * SCALE,
              joint="curve")


def folder_shape(draw):
    draw.rounded_rectangle(s(12, 22, 58, 46), 6 * SCALE, fill=WHITE)
    draw.rounded_rectangle(s(12, 36, 116, 106), 8 * SCALE, outline=WHITE, width=8 * SCALE)


def item_folder(draw):
    folder_shape(draw)


def item_folder_back(draw):
    folder_shape(draw)
    draw.polygon(s(64, 48, 90, 76, 38, 76), fill=WHITE)
    draw.line(s(64, 72, 64, 96), fill=WHITE, width=12 * SCALE)


def item_add_source(draw):
    folder_shape(draw)
    draw.line(s(64, 54, 64, 92), fill=WHITE, width=8 * SCALE)
    draw.line(s(45, 73, 83, 73), fill=WHITE, width=8 * SCALE)


def item_file(draw):
    path(draw, [(28, 12), (76, 12), (100, 36), (100, 116), (28, 116)])
    polyline(draw, [(76, 12), (76, 36), (100, 36)], width=6)


def item_none(draw):
    """The chooser's entry for no add-on: a struck-through ring."""
    draw.ellipse(s(20, 20, 108, 108), outline=WHITE, width=8 * SCALE)
    draw.line(s(36, 92, 92, 36), fill=WHITE, width=8 * SCALE)


def item_song(draw):
    draw.line(s(74, 18, 74, 90), fill=WHITE, width=8 * SCALE)
    draw.polygon(s(70, 14, 100, 32, 100, 52, 78, 40), fill=WHITE)
    draw.ellipse(s(36, 76, 78, 108), fill=WHITE)


def item_program(draw):
    draw.rounded_rectangle(s(10, 20, 118, 46), 8 * SCALE, fill=WHITE)
    draw.rounded_rectangle(s(10, 20, 118, 108), 8 * SCALE, outline=WHITE, width=8 * SCALE)
    polyline(draw, [(30, 60), (48, 73), (30, 86)])
    draw.line(s(58, 88, 86, 88), fill=WHITE, width=8 * SCALE)


def item_playlist(draw):
    for y, right in ((30, 96), (56, 96), (82, 58)):
        draw.line(s(14, y, right, y), fill=WHITE, width=8 * SCALE)
    draw.polygon(s(74, 70, 74, 112, 110, 91), fill=WHITE)


def item_hard_disk(draw):
    draw.rounded_rectangle(s(12, 28, 116, 100), 10 * SCALE, outline=WHITE, width=8 * SCALE)
    draw.line(s(12, 70, 116, 70), fill=WHITE, width=6 * SCALE)
    draw.ellipse(s(84, 77, 98, 91), fill=WHITE)
    draw.line(s(30, 84, 66, 84), fill=WHITE, width=6 * SCALE)


def item_removable_disk(draw):
    draw.rounded_rectangle(s(44, 10, 84, 50), 4 * SCALE, outline=WHITE, width=7 * SCALE)
    draw.rectangle(s(54, 22, 60, 30), fill=WHITE)
    draw.rectangle(s(68, 22, 74, 30), fill=WHITE)
    draw.rounded_rectangle(s(34, 46, 94, 118), 12 * SCALE, fill=WHITE)


def item_optical_drive(draw):
    draw.rounded_rectangle(s(10, 30, 118, 100), 10 * SCALE, outline=WHITE, width=8 * SCALE)
    draw.line(s(26, 50, 102, 50), fill=WHITE, width=6 * SCALE)
    draw.polygon(s(48, 76, 80, 76, 64, 60), fill=WHITE)
    draw.rectangle(s(48, 80, 80, 86), fill=WHITE)


def item_disc(draw):
    draw.ellipse(s(10, 10, 118, 118), outline=WHITE, width=8 * SCALE)
    draw.ellipse(s(48, 48, 80, 80), outline=WHITE, width=7 * SCALE)
    draw.arc(s(28, 28, 100, 100), 195, 255, fill=WHITE, width=6 * SCALE)


def item_network(draw):
    for box in ((46, 10, 82, 40), (10, 88, 46, 118), (82, 88, 118, 118)):
        draw.rounded_rectangle(s(*box), 6 * SCALE, fill=WHITE)
    draw.line(s(64, 40, 64, 64), fill=WHITE, width=6 * SCALE)
    polyline(draw, [(28, 88), (28, 64), (100, 64), (100, 88)], width=6)


def item_look_and_feel(draw):
    """A painter's palette."""
    draw.ellipse(s(10, 16, 118, 112), outline=WHITE, width=8 * SCALE)
    for x, y in ((38, 44), (64, 34), (90, 44), (36, 72)):
        draw.ellipse(s(x - 8, y - 8, x + 8, y + 8), fill=WHITE)
    draw.ellipse(s(66, 66, 92, 92), outline=WHITE, width=7 * SCALE)


def item_info_provider(draw):
    draw.ellipse(s(14, 14, 84, 84), outline=WHITE, width=10 * SCALE)
    draw.line(s(76, 76, 112, 112), fill=WHITE, width=14 * SCALE)


def item_movies(draw):
    """A strip of film."""
    draw.rounded_rectangle(s(18, 10, 110, 118), 6 * SCALE, outline=WHITE, width=8 * SCALE)
    draw.line(s(42, 10, 42, 118), fill=WHITE, width=6 * SCALE)
    draw.line(s(86, 10, 86, 118), fill=WHITE, width=6 * SCALE)
    for y in (22, 46, 70, 94):
        draw.rectangle(s(26, y, 34, y + 12), fill=WHITE)
        draw.rectangle(s(94, y, 102, y + 12), fill=WHITE)


def item_music_videos(draw):
    icon_tv(draw)
    draw.line(s(70, 36, 70, 72), fill=WHITE, width=6 * SCALE)
    draw.polygon(s(67, 33, 86, 43, 86, 55, 72, 48), fill=WHITE)
    draw.ellipse(s(48, 62, 73, 82), fill=WHITE)


def item_genre(draw):
    """Shapes of several kinds: things sorted into kinds."""
    draw.ellipse(s(12, 12, 58, 58), fill=WHITE)
    draw.polygon(s(93, 12, 118, 58, 68, 58), fill=WHITE)
    draw.rounded_rectangle(s(12, 70, 58, 116), 6 * SCALE, fill=WHITE)
    draw.ellipse(s(70, 70, 116, 116), outline=WHITE, width=8 * SCALE)


def item_year(draw):
    """A calendar page."""
    draw.rounded_rectangle(s(14, 22, 114, 112), 10 * SCALE, outline=WHITE, width=8 * SCALE)
    draw.rounded_rectangle(s(14, 22, 114, 48), 10 * SCALE, fill=WHITE)
    for x in (40, 88):
        draw.line(s(x, 8, x, 36), fill=CLEAR, width=16 * SCALE)
        draw.line(s(x, 10, x, 32), fill=WHITE, width=8 * SCALE)
    for x in (30, 58, 86):
        for y in (60, 84):
            draw.rectangle(s(x, y, x + 12, y + 12), fill=WHITE)


def item_director(draw):
    """A clapperboard."""
    draw.rounded_rectangle(s(12, 52, 116, 114), 8 * SCALE, outline=WHITE, width=8 * SCALE)
    draw.rectangle(s(12, 52, 116, 70), fill=WHITE)
    draw.polygon(s(12, 34, 108, 10, 113, 28, 17, 52), fill=WHITE)
    for x in (36, 64, 92):
        draw.line(s(x, 52, x + 14, 70), fill=CLEAR, width=7 * SCALE)
    for x in (34, 62, 90):
        draw.line(s(x, 24, x + 14, 38), fill=CLEAR, width=7 * SCALE)


def item_studio(draw):
    """A film camera."""
    draw.ellipse(s(14, 8, 54, 48), outline=WHITE, width=8 * SCALE)
    draw.ellipse(s(58, 8, 98, 48), outline=WHITE, width=8 * SCALE)
    draw.rounded_rectangle(s(10, 56, 88, 110), 8 * SCALE, fill=WHITE)
    draw.polygon(s(92, 74, 118, 58, 118, 108, 92, 92), fill=WHITE)


def item_country(draw):
    """A globe."""
    draw.ellipse(s(12, 12, 116, 116), outline=WHITE, width=8 * SCALE)
    draw.ellipse(s(42, 12, 86, 116), outline=WHITE, width=6 * SCALE)
    draw.line(s(14, 64, 114, 64), fill=WHITE, width=6 * SCALE)
    draw.line(s(22, 38, 106, 38), fill=WHITE, width=6 * SCALE)
    draw.line(s(22, 90, 106, 90), fill=WHITE, width=6 * SCALE)


def item_tag(draw):
    path(draw, [(10, 64), (42, 24), (114, 24), (114, 104), (42, 104)])
    draw.ellipse(s(38, 56, 54, 72), fill=WHITE)


def item_set(draw):
    """Cases stacked: a collection."""
    draw.line(s(36, 14, 92, 14), fill=WHITE, width=7 * SCALE)
    draw.line(s(24, 30, 104, 30), fill=WHITE, width=7 * SCALE)
    draw.rounded_rectangle(s(12, 44, 116, 114), 10 * SCALE, outline=WHITE, width=8 * SCALE)


def item_album(draw):
    """A sleeve with its record half out."""
    draw.ellipse(s(40, 26, 120, 106), fill=WHITE)
    draw.rectangle(s(4, 14, 94, 114), fill=CLEAR)
    draw.rounded_rectangle(s(10, 20, 88, 108), 6 * SCALE, outline=WHITE, width=8 * SCALE)
    draw.ellipse(s(34, 49, 64, 79), outline=WHITE, width=6 * SCALE)


def item_top100(draw):
    """A podium: the most played first."""
    draw.rectangle(s(46, 40, 82, 114), fill=WHITE)
    draw.rectangle(s(10, 66, 42, 114), outline=WHITE, width=8 * SCALE)
    draw.rectangle(s(86, 80, 118, 114), outline=WHITE, width=8 * SCALE)
    draw.polygon(s(64, 8, 71, 24, 56, 24), fill=WHITE)


def item_top100_albums(draw):
    """A podium with a record on its top step."""
    item_top100(draw)
    draw.ellipse(s(50, 4, 78, 32), outline=WHITE, width=6 * SCALE)


def item_top100_songs(draw):
    """A podium with a note on its top step."""
    draw.rectangle(s(46, 56, 82, 114), fill=WHITE)
    draw.rectangle(s(10, 78, 42, 114), outline=WHITE, width=8 * SCALE)
    draw.rectangle(s(86, 90, 118, 114), outline=WHITE, width=8 * SCALE)
    draw.ellipse(s(50, 32, 66, 46), fill=WHITE)
    draw.line(s(64, 8, 64, 40), fill=WHITE, width=5 * SCALE)
    draw.line(s(64, 8, 78, 16), fill=WHITE, width=5 * SCALE)


def item_recently_added(draw):
    """Something dropped into a tray."""
    polyline(draw, [(12, 74), (12, 112), (116, 112), (116, 74)])
    draw.line(s(64, 10, 64, 62), fill=WHITE, width=10 * SCALE)
    draw.polygon(s(40, 56, 88, 56, 64, 90), fill=WHITE)


def item_recently_played(draw):
    """A clock with an arrow running back."""
    draw.arc(s(14, 14, 114, 114), 215, 165, fill=WHITE, width=8 * SCALE)
    angle = math.radians(215)
    x, y = 64 + 46 * math.cos(angle), 64 + 46 * math.sin(angle)
    tx, ty = math.sin(angle), -math.cos(angle)
    nx, ny = math.cos(angle), math.sin(angle)
    draw.polygon(s(x + 16 * tx, y + 16 * ty, x + 13 * nx, y + 13 * ny,
                   x - 13 * nx, y - 13 * ny), fill=WHITE)
    polyline(draw, [(64, 34), (64, 64), (86, 78)])



# Add-on types: what the kind of add-on does. Information providers are a
# lens over what they tell about.
def lens(draw):
    draw.ellipse(s(10, 10, 90, 90), outline=WHITE, width=9 * SCALE)
    draw.line(s(82, 82, 114, 114), fill=WHITE, width=14 * SCALE)


def addon_album_info(draw):
    lens(draw)
    draw.ellipse(s(30, 30, 70, 70), fill=WHITE)
    draw.ellipse(s(45, 45, 55, 55), fill=CLEAR)


def addon_artist_info(draw):
    lens(draw)
    draw.ellipse(s(40, 26, 60, 46), fill=WHITE)
    draw.chord(s(28, 48, 72, 92), 180, 360, fill=WHITE)


def addon_movie_info(draw):
    lens(draw)
    draw.polygon(s(40, 30, 40, 70, 70, 50), fill=WHITE)


def addon_music_video_info(draw):
    lens(draw)
    draw.line(s(56, 28, 56, 62), fill=WHITE, width=6 * SCALE)
    draw.polygon(s(53, 26, 70, 35, 70, 45, 58, 39), fill=WHITE)
    draw.ellipse(s(34, 54, 58, 72), fill=WHITE)


def addon_tv_info(draw):
    lens(draw)
    draw.rounded_rectangle(s(28, 34, 72, 62), 4 * SCALE, outline=WHITE, width=6 * SCALE)
    draw.line(s(40, 70, 60, 70), fill=WHITE, width=6 * SCALE)


def addon_info_library(draw):
    lens(draw)
    for y in (34, 50, 66):
        draw.line(s(32, y, 68, y), fill=WHITE, width=6 * SCALE)


def addon_screensaver(draw):
    """A screen at rest: a moon on it."""
    icon_tv(draw)
    draw.ellipse(s(44, 36, 80, 72), fill=WHITE)
    draw.ellipse(s(56, 30, 90, 64), fill=CLEAR)


def addon_visualization(draw):
    """The bars of a spectrum."""
    for x, top in ((14, 70), (36, 34), (58, 52), (80, 18), (102, 60)):
        draw.rounded_rectangle(s(x, top, x + 14, 112), 4 * SCALE, fill=WHITE)


def addon_lyrics(draw):
    draw.line(s(36, 18, 36, 62), fill=WHITE, width=7 * SCALE)
    draw.polygon(s(33, 14, 58, 26, 58, 40, 40, 31), fill=WHITE)
    draw.ellipse(s(12, 52, 40, 74), fill=WHITE)
    for y, left in ((40, 70), (64, 62), (88, 14), (110, 14)):
        draw.line(s(left, y, 116, y), fill=WHITE, width=7 * SCALE)


def addon_helper(draw):
    """Code: angle brackets around a stroke."""
    polyline(draw, [(40, 34), (12, 64), (40, 94)], width=9)
    polyline(draw, [(88, 34), (116, 64), (88, 94)], width=9)
    draw.line(s(74, 24, 54, 104), fill=WHITE, width=9 * SCALE)


def addon_library(draw):
    """Books on a shelf: code others build on."""
    for x, top in ((16, 22), (42, 30), (68, 22)):
        draw.rounded_rectangle(s(x, top, x + 20, 104), 4 * SCALE, outline=WHITE, width=6 * SCALE)
    draw.polygon(s(92, 34, 110, 30, 120, 102, 102, 106), fill=WHITE)
    draw.line(s(8, 112, 120, 112), fill=WHITE, width=6 * SCALE)


def addon_subtitles(draw):
    draw.rounded_rectangle(s(10, 20, 118, 108), 8 * SCALE, outline=WHITE, width=8 * SCALE)
    draw.line(s(30, 72, 98, 72), fill=WHITE, width=8 * SCALE)
    draw.line(s(42, 90, 86, 90), fill=WHITE, width=8 * SCALE)


def addon_context_item(draw):
    """A menu with one entry picked."""
    draw.rounded_rectangle(s(18, 10, 110, 118), 8 * SCALE, outline=WHITE, width=7 * SCALE)
    draw.rounded_rectangle(s(26, 50, 102, 74), 4 * SCALE, fill=WHITE)
    for y in (32, 94):
        draw.line(s(34, y, 94, y), fill=WHITE, width=7 * SCALE)


def addon_skin(draw):
    """A window with its parts laid out."""
    draw.rounded_rectangle(s(10, 16, 118, 112), 8 * SCALE, outline=WHITE, width=8 * SCALE)
    draw.rectangle(s(10, 16, 118, 38), fill=WHITE)
    draw.rounded_rectangle(s(24, 50, 56, 100), 4 * SCALE, fill=WHITE)
    for y in (56, 74, 92):
        draw.line(s(68, y, 104, y), fill=WHITE, width=6 * SCALE)


def addon_repository(draw):
    """A box things come from."""
    draw.rounded_rectangle(s(14, 52, 114, 116), 6 * SCALE, outline=WHITE, width=8 * SCALE)
    draw.line(s(14, 70, 114, 70), fill=WHITE, width=6 * SCALE)
    draw.line(s(64, 10, 64, 40), fill=WHITE, width=9 * SCALE)
    draw.polygon(s(46, 36, 82, 36, 64, 56), fill=WHITE)


def addon_pvr_client(draw):
    icon_tv(draw)
    draw.line(s(64, 24, 40, 4), fill=WHITE, width=6 * SCALE)
    draw.line(s(64, 24, 88, 4), fill=WHITE, width=6 * SCALE)
    draw.ellipse(s(54, 48, 74, 68), fill=WHITE)


def wave(draw, left, right):
    points = []
    for i in range(25):
        x = left + (right - left) * i / 24
        points.append((x, 64 - 20 * math.sin(i / 24 * 4 * math.pi)))
    polyline(draw, points, width=6)


def addon_audio_encoder(draw):
    """Sound packed into a file."""
    wave(draw, 8, 52)
    draw.polygon(s(56, 52, 70, 64, 56, 76), fill=WHITE)
    path(draw, [(78, 30), (104, 30), (120, 46), (120, 98), (78, 98)], width=7)


def addon_audio_decoder(draw):
    """Sound from a file."""
    path(draw, [(8, 30), (34, 30), (50, 46), (50, 98), (8, 98)], width=7)
    draw.polygon(s(58, 52, 72, 64, 58, 76), fill=WHITE)
    wave(draw, 78, 120)


def addon_service(draw):
    """A cog: it runs in the background."""
    for i in range(8):
        angle = math.radians(i * 45)
        draw.line(s(64 + 34 * math.cos(angle), 64 + 34 * math.sin(angle),
                    64 + 54 * math.cos(angle), 64 + 54 * math.sin(angle)),
                  fill=WHITE, width=16 * SCALE)
    draw.ellipse(s(24, 24, 104, 104), fill=WHITE)
    draw.ellipse(s(48, 48, 80, 80), fill=CLEAR)


def addon_language(draw):
    """A speech bubble."""
    draw.rounded_rectangle(s(10, 14, 118, 88), 16 * SCALE, outline=WHITE, width=8 * SCALE)
    draw.polygon(s(30, 84, 54, 84, 26, 114), fill=WHITE)
    for y, right in ((40, 96), (62, 76)):
        draw.line(s(32, y, right, y), fill=WHITE, width=7 * SCALE)


def addon_ui_sounds(draw):
    """A loudspeaker and what it sounds."""
    draw.polygon(s(12, 48, 34, 48, 62, 22, 62, 106, 34, 80, 12, 80), fill=WHITE)
    for radius in (22, 42):
        box = s(58 - radius, 64 - radius, 58 + radius, 64 + radius)
        draw.arc(box, -45, 45, fill=WHITE, width=7 * SCALE)


def addon_audio_dsp(draw):
    """The sliders of a mixing desk."""
    for x, knob in ((30, 40), (64, 80), (98, 54)):
        draw.line(s(x, 12, x, 116), fill=WHITE, width=6 * SCALE)
        draw.rounded_rectangle(s(x - 14, knob - 9, x + 14, knob + 9), 4 * SCALE, fill=WHITE)


DEFAULT_ICONS = {
    "DefaultFolder.png": item_folder,
    "DefaultFolderBack.png": item_folder_back,
    "DefaultAddSource.png": item_add_source,
    "DefaultFile.png": item_file,
    "DefaultVideo.png": icon_videos,
    "DefaultAudio.png": item_song,
    "DefaultMusicSongs.png": item_song,
    "DefaultMusic.png": icon_music,
    "DefaultPicture.png": icon_pictures,
    "DefaultProgram.png": item_program,
    "DefaultAddonProgram.png": item_program,
    "DefaultVideoPlaylists.png": item_playlist,
    "DefaultPlaylist.png": item_playlist,
    "DefaultHardDisk.png": item_hard_disk,
    "DefaultRemovableDisk.png": item_removable_disk,
    "DefaultDVDEmpty.png": item_optical_drive,
    "DefaultDVDRom.png": item_disc,
    "DefaultDVDFull.png": item_disc,
    "DefaultVCD.png": item_disc,
    "DefaultCDDA.png": item_disc,
    "DefaultNetwork.png": item_network,
    "DefaultAddon.png": icon_addons,
    "DefaultAddonNone.png": item_none,
    "DefaultAddonPicture.png": icon_addons,
    "DefaultAddonLookAndFeel.png": item_look_and_feel,
    "DefaultAddonInfoProvider.png": item_info_provider,
    "DefaultMovies.png": item_movies,
    "DefaultMovieTitle.png": item_movies,
    "DefaultTVShows.png": icon_tv,
    "DefaultTVShowTitle.png": icon_tv,
    "DefaultMusicVideos.png": item_music_videos,
    "DefaultMusicVideoTitle.png": item_music_videos,
    "DefaultGenre.png": item_genre,
    "DefaultMusicGenres.png": item_genre,
    "DefaultYear.png": item_year,
    "DefaultMusicYears.png": item_year,
    "DefaultActor.png": unknown_user,
    "DefaultArtist.png": unknown_user,
    "DefaultMusicArtists.png": unknown_user,
    "DefaultDirector.png": item_director,
    "DefaultStudios.png": item_studio,
    "DefaultCountry.png": item_country,
    "DefaultTags.png": item_tag,
    "DefaultSets.png": item_set,
    "DefaultMusicCompilations.png": item_set,
    "DefaultMusicAlbums.png": item_album,
    "DefaultAlbumCover.png": item_album,
    "DefaultRecentlyAddedMovies.png": item_recently_added,
    "DefaultRecentlyAddedEpisodes.png": item_recently_added,
    "DefaultRecentlyAddedMusicVideos.png": item_recently_added,
    "DefaultMusicRecentlyAdded.png": item_recently_added,
    "DefaultMusicRecentlyPlayed.png": item_recently_played,
    "DefaultMusicTop100.png": item_top100,
    "DefaultMusicTop100Albums.png": item_top100_albums,
    "DefaultMusicTop100Songs.png": item_top100_songs,
    "DefaultAddonAlbumInfo.png": addon_album_info,
    "DefaultAddonArtistInfo.png": addon_artist_info,
    "DefaultAddonMovieInfo.png": addon_movie_info,
    "DefaultAddonMusicVideoInfo.png": addon_music_video_info,
    "DefaultAddonTvInfo.png": addon_tv_info,
    "DefaultAddonInfoLibrary.png": addon_info_library,
    "DefaultAddonScreensaver.png": addon_screensaver,
    "DefaultAddonVisualization.png": addon_visualization,
    "DefaultAddonWeather.png": icon_weather,
    "DefaultAddonLyrics.png": addon_lyrics,
    "DefaultAddonHelper.png": addon_helper,
    "DefaultAddonLibrary.png": addon_library,
    "DefaultAddonSubtitles.png": addon_subtitles,
    "DefaultAddonContextItem.png": addon_context_item,
    "DefaultAddonSkin.png": addon_skin,
    "DefaultAddonWebSkin.png": item_country,
    "DefaultAddonRepository.png": addon_repository,
    "DefaultAddonPVRClient.png": addon_pvr_client,
    "DefaultAddonVideo.png": icon_videos,
    "DefaultAddonMusic.png": icon_music,
    "DefaultAddonAudioEncoder.png": addon_audio_encoder,
    "DefaultAddonAudioDecoder.png": addon_audio_decoder,
    "DefaultAddonService.png": addon_service,
    "DefaultAddonImages.png": icon_pictures,
    "DefaultAddonLanguage.png": addon_language,
    "DefaultAddonUISounds.png": addon_ui_sounds,
    "DefaultAddonAudioDSP.png": addon_audio_dsp,
}


# Live TV's marks on a listed broadcast or channel, tinted by the skin.
def pvr_timer(draw):
    """A clock: a recording is due."""
    draw.ellipse(s(10, 10, 118, 118), outline=WHITE, width=10 * SCALE)
    polyline(draw, [(64, 30), (64, 64), (88, 80)], width=10)


def pvr_recording(draw):
    """A filled disc: it records now."""
    draw.ellipse(s(14, 14, 114, 114), fill=WHITE)


PVR_MARKS = {
    "pvr-timer.png": pvr_timer,
    "pvr-recording.png": pvr_recording,
}


def icon(draw_function):
    image, draw = canvas(128, 128)
    draw_function(draw)
    return finish(image, 128, 128)


def chevron(pointing_right):
    """A value spinner's arrow: the previous value left, the next right."""
    image, draw = canvas(24, 24)
    points = [(9, 4), (17, 12), (9, 20)] if pointing_right else [(15, 4), (7, 12), (15, 20)]
    polyline(draw, points, width=3)
    return finish(image, 24, 24)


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
        "button-on-focus.png": switched_on(48, 12, 255, 255, 2, (0, 0, 0, 255)),
        "button-on-nofocus.png": switched_on(48, 12, 20, 36, 2, WHITE),
        "panel.png": rounded_frame(48, 16, 255, 0, 1),
        "white.png": Image.new("RGBA", (8, 8), WHITE),
        "spin-up.png": chevron(True),
        "spin-down.png": chevron(False),
    }
    for name, draw_function in ICONS.items():
        pictures["icons/%s.png" % name] = icon(draw_function)
    for name, draw_function in (list(TOAST_ICONS.items()) + list(DEFAULT_ICONS.items()) +
                                list(PVR_MARKS.items())):
        pictures[name] = icon(draw_function)
    for name, image in pictures.items():
        image.save(os.path.join(out, name), optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
