#!/usr/bin/python3
"""Makes a tagged music tree with ffmpeg and mutagen, and prints what
mutagen reads back as tab-separated rows: file, title, artists, album,
album artists, track.

Usage: make_tree.py ROOT
"""
import os
import subprocess
import sys

from mutagen.easyid3 import EasyID3
from mutagen.id3 import ID3, APIC, TXXX
from mutagen.flac import FLAC

root = sys.argv[1]
work = root.rstrip("/") + ".work"
os.makedirs(work, exist_ok=True)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True)


tone = os.path.join(work, "tone.mp3")
ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "1", "-c:a", "libmp3lame",
       "-b:a", "32k", tone)
pictures = {}
# Of different sizes: pictures of one size and type count as the same.
for colour, size in (("red", "16x16"), ("blue", "48x48")):
    pictures[colour] = os.path.join(work, colour + ".jpg")
    ffmpeg("-f", "lavfi", "-i", "color=%s:s=%s" % (colour, size), "-frames:v", "1",
           pictures[colour])


def song(relative, title, artists, album, track, album_artists=None, genre="Rock", year="2001",
         picture=None, mb_album=None):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(tone, "rb") as src, open(path, "wb") as dst:
        dst.write(src.read())
    tags = EasyID3()
    tags["title"] = title
    tags["artist"] = artists
    tags["album"] = album
    tags["tracknumber"] = str(track)
    tags["genre"] = genre
    tags["date"] = year
    if album_artists:
        tags["albumartist"] = album_artists
    if mb_album:
        tags["musicbrainz_albumid"] = mb_album
    tags.save(path)
    if picture:
        id3 = ID3(path)
        with open(pictures[picture], "rb") as image:
            id3.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="cover", data=image.read()))
        id3.save(path)


def copy_picture(relative, colour="red"):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(pictures[colour], "rb") as src, open(path, "wb") as dst:
        dst.write(src.read())


song("Alpha/One/01.mp3", "First", ["Alpha"], "One", 1)
song("Alpha/One/02.mp3", "Second", ["Alpha"], "One", 2)
copy_picture("Alpha/One/folder.jpg")
copy_picture("Alpha/folder.jpg", "blue")
copy_picture("Alpha/fanart.jpg", "blue")
song("Comp/Mix/01.mp3", "Mx1", ["Xena"], "Mix", 1)
song("Comp/Mix/02.mp3", "Mx2", ["Yuri"], "Mix", 2)
song("Comp/Mix/03.mp3", "Mx3", ["Zeno"], "Mix", 3)
song("VA/Hits/01.mp3", "Hit1", ["Quinn"], "Hits", 1, ["Various Artists"], genre="Pop")
song("VA/Hits/02.mp3", "Hit2", ["Rory"], "Hits", 2, ["Various Artists"], genre="Pop")
song("Two/a.mp3", "Lefty", ["Beta"], "Left", 1)
song("Two/b.mp3", "Righty", ["Beta"], "Right", 1)
copy_picture("Two/folder.jpg")
song("Art/Same/01.mp3", "Same1", ["Gamma"], "Same", 1, picture="red")
song("Art/Same/02.mp3", "Same2", ["Gamma"], "Same", 2, picture="red")
song("Art/Diff/01.mp3", "Diff1", ["Delta"], "Diff", 1, picture="red")
song("Art/Diff/02.mp3", "Diff2", ["Delta"], "Diff", 2, picture="blue")
song("MB/01.mp3", "Mb1", ["Eps"], "Name One", 1, mb_album="0f3f5cb4-0000-4000-8000-000000000001")
song("MB/02.mp3", "Mb2", ["Eps"], "Name Two", 2, mb_album="0f3f5cb4-0000-4000-8000-000000000001")
song("Loop/l.mp3", "Loopy", ["Loop"], "Loops", 1)
os.symlink("..", os.path.join(root, "Loop", "again"))
os.makedirs(os.path.join(root, "Empty"), exist_ok=True)

# A FLAC image of two tracks and its cue sheet.
cue_dir = os.path.join(root, "Cue")
os.makedirs(cue_dir, exist_ok=True)
image = os.path.join(cue_dir, "image.flac")
ffmpeg("-f", "lavfi", "-i", "sine=frequency=330:duration=4", "-ac", "1", image)
flac = FLAC(image)
flac["album"] = "Imaged"
flac["artist"] = "Omega"
flac.save()
with open(os.path.join(cue_dir, "image.cue"), "w") as cue:
    cue.write('PERFORMER "Omega"\nTITLE "Imaged"\nFILE "image.flac" WAVE\n'
              '  TRACK 01 AUDIO\n    TITLE "Cue One"\n    INDEX 01 00:00:00\n'
              '  TRACK 02 AUDIO\n    TITLE "Cue Two"\n    INDEX 01 00:02:00\n')

# Whole seconds: the listing hash takes the times as the file system has them.
for folder, dirs, files in os.walk(root):
    if folder.startswith(work):
        continue
    for name in files:
        os.utime(os.path.join(folder, name), (1600000000, 1600000000))

for folder, dirs, files in sorted(os.walk(root)):
    if folder.startswith(work):
        continue
    for name in sorted(files):
        if not name.endswith(".mp3"):
            continue
        path = os.path.join(folder, name)
        tags = EasyID3(path)
        print("\t".join([path, tags["title"][0], " / ".join(tags["artist"]), tags["album"][0],
                         " / ".join(tags.get("albumartist", [])), tags["tracknumber"][0]]))
