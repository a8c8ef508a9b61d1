#!/usr/bin/python3
"""Writes the seed corpora of the ZIP and UDF fuzz targets from archives and
images that zip and genisoimage make of small trees. UDF seeds are in the
fuzz target's sparse form: each block that is not all zeros as a record of
its 16-bit number, a 16-bit byte count and its bytes up to the last one that
is not zero; the ISO 9660 descriptors and the UDF ones the reader never
reads are left out."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

BLOCK = 2048


def run(args, cwd=None):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def tree(root, files):
    for path, content in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(content)


# Descriptors the reader never reads: the volume descriptors other than the
# partition, logical volume and terminating ones, and anchors other than the
# one at block 256.
UNREAD = {1, 3, 4, 7, 9}


def sparse(image):
    out = bytearray()
    for number in range(len(image) // BLOCK):
        if number < 32 or 38 <= number < 256:
            continue
        block = image[number * BLOCK:(number + 1) * BLOCK].rstrip(b"\0")
        tag = struct.unpack("<H", block[:2])[0] if len(block) >= 2 else 0
        if not block or tag in UNREAD or (tag == 2 and number != 256):
            continue
        out += struct.pack("<HH", number, len(block)) + block
    return bytes(out)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    files = {
        "a.txt": b"alpha\n",
        "sub/b.txt": b"bravo " * 40,
        "sub/deeper/c.txt": b"charlie",
        "Mixed.Case": b"case",
    }
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "tree")
        tree(source, files)

        zips = os.path.join(here, "corpus", "Zip")
        local = os.path.join(here, "corpus", "ZipLocal")
        for folder in (zips, local):
            os.makedirs(folder, exist_ok=True)
        variants = {
            "deflated": ["-r", "."],
            "stored": ["-0", "-r", "."],
            "no-folders": ["-D", "-r", "."],
            "encrypted": ["-P", "secret", "a.txt"],
            "zip64": ["-fz", "a.txt"],
        }
        for name, args in variants.items():
            archive = os.path.join(work, name + ".zip")
            run(["zip", "-q", archive] + args, cwd=source)
            shutil.copy(archive, os.path.join(zips, name))
            shutil.copy(archive, os.path.join(local, name))
        run(["gzip", "-k", os.path.join(source, "sub", "b.txt")])
        shutil.copy(os.path.join(source, "sub", "b.txt.gz"), os.path.join(local, "gzip"))

        udf = os.path.join(here, "corpus", "UDF")
        os.makedirs(udf, exist_ok=True)
        for name, extra in (("tree", {}), ("empty-and-nested", {"e/f/g/empty": b""})):
            image_tree = os.path.join(work, "image-" + name)
            tree(image_tree, dict(files, **extra))
            image = os.path.join(work, name + ".iso")
            run(["genisoimage", "-quiet", "-udf", "-o", image, image_tree])
            with open(image, "rb") as f:
                seed = sparse(f.read())
            with open(os.path.join(udf, name), "wb") as f:
                f.write(seed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
