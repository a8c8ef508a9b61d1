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


class Bits:
    """Bits written most significant first, as the decoders read them."""

    def __init__(self):
        self.bits = []

    def put(self, value, count):
        self.bits += [(value >> i) & 1 for i in range(count - 1, -1, -1)]

    def align(self):
        while len(self.bits) % 8:
            self.bits.append(0)

    def data(self):
        self.align()
        return bytes(int("".join(map(str, self.bits[i:i + 8])), 2)
                     for i in range(0, len(self.bits), 8)) + b"\0" * 32


def noise(size, seed):
    out = bytearray()
    x = seed
    for _ in range(size):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        out.append(x >> 24)
    return bytes(out)


# Complete codes; in the main table every symbol has 6 bits, so a symbol's
# code is its rank.
MAIN = list(range(ord("a"), ord("u") + 1)) + list(range(256, 299))


def lz_tables(out):
    out.align()
    out.put(0, 2)
    for i in range(20):
        out.put(4 if i < 16 else 0, 4)
    lengths = [0] * 404
    for s in MAIN:
        lengths[s] = 6
    for s in range(60):
        lengths[299 + s] = 5 if s < 4 else 6
    for s in range(17):
        lengths[359 + s] = 4 if s < 15 else 5
    for s in range(28):
        lengths[376 + s] = 4 if s < 4 else 5
    for length in lengths:
        out.put(length, 4)


# What the filter makes of "abcdefgh" with one channel.
DELTA_OUT = bytes((-sum(b"abcdefgh"[:i + 1])) & 0xFF for i in range(8))


def lz_with_delta_filter():
    # The DELTA program as encoders send it.
    delta = bytes.fromhex("2f019a4180ec27482f09766dd3ea415b5944e8175ce16c914c4e3f7700")
    record = Bits()
    record.put(0, 6)  # filter number 0: a new one
    record.put(0, 6)  # block start
    record.put(8, 6)  # block length
    record.put(1, 7)  # registers: R0 follows
    record.put(1, 6)  # one channel
    record.put(0x100 | len(delta), 10)
    for b in delta:
        record.put(b, 8)
    body = bytes(int("".join(map(str, record.bits[i:i + 8])).ljust(8, "0"), 2)
                 for i in range(0, len(record.bits), 8))
    out = Bits()
    lz_tables(out)
    out.put(MAIN.index(257), 6)
    out.put(0xB6, 8)  # number, length and registers follow; size as a byte + 7
    out.put(len(body) - 7, 8)
    for b in body:
        out.put(b, 8)
    for c in b"abcdefgh":
        out.put(MAIN.index(c), 6)
    out.put(MAIN.index(256), 6)
    out.put(0, 2)
    return out.data()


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
        "ppmd-restart": archive(file_block(b"p.txt", bytes([0xA5, 0x00]) + noise(200, 3),
                                           version=29, method=0x33, unpack=4096, crc=0)),
        "ppmd-escape": archive(file_block(b"e.txt", bytes([0xE2, 0x00, 0x07]) + noise(200, 5),
                                          version=29, method=0x33, unpack=4096, crc=0)),
        "ppmd-no-model": archive(file_block(b"n.txt", bytes([0x82]) + noise(64, 7), version=29,
                                            method=0x33, unpack=512, crc=0)),
        "filter-delta": archive(file_block(b"f.bin", lz_with_delta_filter(), version=29,
                                           method=0x33, unpack=8, crc=zlib.crc32(DELTA_OUT))),
        "format-15": archive(file_block(b"o.txt", noise(300, 11), version=15, method=0x33,
                                        unpack=2048, crc=0)),
        "format-20": archive(file_block(b"t.txt", noise(300, 13), version=20, method=0x33,
                                        unpack=2048, crc=0)),
        "format-20-audio": archive(file_block(b"w.wav", bytes([0xB0]) + noise(300, 17),
                                              version=20, method=0x33, unpack=2048, crc=0)),
        "format-26": archive(file_block(b"s.txt", noise(300, 19), version=26, method=0x33,
                                        unpack=2048, crc=0)),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
