#!/usr/bin/python3
"""Writes the archive bytes of the test's filled video record, step by step,
from the layout alone; the test compares them with what the record stores."""
import datetime
import struct
import sys

out = bytearray()


def i32(v):
    out.extend(struct.pack('<i', v))


def f32(v):
    out.extend(struct.pack('<f', v))


def f64(v):
    out.extend(struct.pack('<d', v))


def text(s):
    b = s.encode('utf-8')
    i32(len(b))
    out.extend(b)


def strings(values):
    i32(len(values))
    for v in values:
        text(v)


def date(y, mo, d, h=0, mi=0, s=0):
    i32(1)
    weekday = (datetime.date(y, mo, d).weekday() + 1) % 7
    out.extend(struct.pack('<8H', y, mo, weekday, d, h, mi, s, 0))


strings(['Ana Dir'])                                    # 1
strings(['Wen Writer', 'Wu Writer'])                    # 2
strings(['Drama', 'Crime'])                             # 3
strings(['France'])                                     # 4
text('One night.')                                      # 5
text('Short.')                                          # 6
text('A long plot.')                                    # 7
text('http://example.invalid/')                         # 8
text('<thumb aspect="poster">http://example.invalid/p.jpg</thumb>')  # 9
text('<fanart><thumb>http://example.invalid/f.jpg</thumb></fanart>')  # 10
text('The Film')                                        # 11
text('Film, The')                                       # 12
text('1234')                                            # 13
strings(['Studio A'])                                   # 14
text('http://example.invalid/trailer.mp4')              # 15
i32(2)                                                  # 16
text('Ann Actor'); text('Lead'); i32(0); text('/thumbs/ann.jpg')
text('<thumb>http://example.invalid/ann.jpg</thumb>')
text('Bob Actor'); text(''); i32(1); text(''); text('')
text('The Films')                                       # 17
i32(3)                                                  # 18
text('All of them.')                                    # 19
strings(['seen'])                                       # 20
i32(5700)                                               # 21
text('film.mkv')                                        # 22
text('/media/films/')                                   # 23
text('tt0000001')                                       # 24
text('PG')                                              # 25
text('/media/films/film.mkv')                           # 26
text('Le Film')                                         # 27
text('<episodeguide><url>http://example.invalid/g</url></episodeguide>')  # 28
date(2001, 4, 25)                                       # 29
text('Ended')                                           # 30
text('P1')                                              # 31
date(2002, 5, 6)                                        # 32
text('The Show')                                        # 33
text('Album')                                           # 34
strings(['Singer'])                                     # 35
i32(2)                                                  # 36
date(2020, 1, 2, 3, 4, 5)                               # 37
i32(17)                                                 # 38
i32(2001)                                               # 39
i32(1)                                                  # 40
i32(4)                                                  # 41
text('u-55')                                            # 42
f32(7.5)                                                # 43
i32(8)                                                  # 44
i32(11)                                                 # 45
i32(12)                                                 # 46
i32(2)                                                  # 47
i32(3)                                                  # 48
i32(13)                                                 # 49
i32(5)                                                  # 50
i32(3)                                                  # 51: streams, each type then record
i32(0); text('h264'); f32(1.75); i32(1080); i32(1920); i32(5730); text('left_right')
i32(1); text('ac3'); text('eng'); i32(6)
i32(2); text('fre')
strings(['Other Show'])                                 # 52
i32(2); i32(1); text('First'); i32(2); text('Second')  # 53
f32(12.5)                                               # 54
text('/media/films/')                                   # 55
i32(7)                                                  # 56
f64(61.5)                                               # 57
f64(5730.0)                                             # 58
i32(14)                                                 # 59
text('2021-06-07 08:09:10')                             # 60
text('movie')                                           # 61
i32(15)                                                 # 62

sys.stdout.buffer.write(bytes(out))
