#!/usr/bin/python3
"""Writes the seed corpus of the RAR fuzz target: small archives and broken
headers built here, each a few hundred bytes at most."""

import os
import struct
import sys
import zlib

MARKER = b"Rar!\x1a\x07\x00"


def block(kind, flags, body, bad_checksum=False):
    header = struct.pack("<BHH", kind, flags, len(body) + 7) + body
    crc = zlib.crc32(header) & 0xFFFF
    if bad_checksum:
        crc ^= 0x5A5A
    return struct.pack("<H", crc) + header


def main_block(flags=0):
    return block(0x73, flags, b"\0" * 6)


def end_block(flags=0):
    return block(0x7B, flags, b"")


def file_block(name, data, flags=0, host=3, version=20, method=0x30, pack=None, unpack=None,
               crc=None, kind=0x74, extra=b"", bad_checksum=False):
    pack = len(data) if pack is None else pack
    unpack = len(data) if unpack is None else unpack
    crc = zlib.crc32(data) if crc is None else crc
    body = struct.pack("<IIBIIBBHI", pack, unpack, host, crc, 0x3EDA0000, version, method,
                       len(name), 0x81A4)
    return block(kind, flags | 0x8000, body + extra + name, bad_checksum) + data


def archive(*blocks, main_flags=0):
    return MARKER + main_block(main_flags) + b"".join(blocks) + end_block()


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                             "corpus", "Rar")
    os.makedirs(out, exist_ok=True)
    stored = archive(file_block(b"hello.txt", b"hello, world\n"),
                     file_block(b"dir/a.txt", b"a" * 40),
                     file_block(b"dir", b"", flags=0xE0))
    seeds = {
        "stored": stored,
        "truncated-header": stored[:30],
        "truncated-data": stored[:-20],
        "sfx-stub": b"MZ" + b"\0R" * 100 + stored,
        "rar5-marker": b"Rar!\x1a\x07\x01\x00" + b"\0" * 16,
        "old-format": b"RE~^" + struct.pack("<HB", 7, 0)
        + struct.pack("<IIHHIBBBBB", 3, 3, 0, 26, 0, 0x20, 0, 2, 5, 0) + b"a.txt" + b"abc",
        "unicode-name": archive(file_block(b"a.txt\0\0\0\x2e\x2e\x2f\x2e\0\x2f\x75", b"u",
                                           flags=0x0200)),
        "bad-checksum": archive(file_block(b"x", b"y", bad_checksum=True)),
        "huge-sizes": archive(file_block(b"big", b"", flags=0x0100, pack=0, unpack=0xFFFFFFFF,
                                         extra=struct.pack("<II", 0xFFFFFFFF, 0xFFFFFFFF))),
        "unknown-size": archive(file_block(b"u", b"data", unpack=0xFFFFFFFF)),
        "lz-garbage": archive(file_block(b"z.bin", bytes(range(64)) * 2, version=29,
                                         method=0x33, unpack=4096, crc=0)),
        "volume-head": archive(file_block(b"v.bin", b"part", flags=0x0002),
                               main_flags=0x0111),
        "volume-tail": archive(file_block(b"v.bin", b"tail", flags=0x0001), main_flags=0x0011),
        "comment-subblock": archive(file_block(b"CMT", b"note", kind=0x7A),
                                    file_block(b"n.txt", b"n")),
        "encrypted-headers": MARKER + main_block(0x0080) + b"\0" * 40,
        "encrypted-member": archive(file_block(b"e.txt", b"\0" * 16, flags=0x0004, version=29,
                                               method=0x33)),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
