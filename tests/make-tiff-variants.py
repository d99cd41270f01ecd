#!/usr/bin/env python3
"""Writes, into the current folder, the TIFF layouts no common tool makes:
uncompressed YCbCr at every subsampling libtiff converts, grey pictures of
two samples at 1, 2, 4 and 8 bits (the framework reads those itself), RGB
of two samples, 16-bit separate planes, and tiles whose width is no multiple of 16, clipped at the
picture's right edge. The samples are a fixed pseudo-random sequence, so
that every conversion shows in the pixels."""

import struct
import zlib


def samples(count, seed):
    """A fixed sequence of `count` bytes."""
    out = bytearray(count)
    x = seed or 1
    for i in range(count):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = (x >> 16) & 0xFF
    return bytes(out)


def write(path, width, height, tags, pieces, tiled=False):
    """A little-endian TIFF of `pieces` (strips or tiles) with `tags`
    (tag: (type, values)); the offsets and byte counts are added."""
    data = bytearray(b"II*\0\0\0\0\0")
    offsets = []
    for piece in pieces:
        offsets.append(len(data))
        data += piece
        if len(data) % 2:
            data += b"\0"
    tags = dict(tags)
    tags[256] = (4, [width])
    tags[257] = (4, [height])
    tags[324 if tiled else 273] = (4, offsets)
    tags[325 if tiled else 279] = (4, [len(p) for p in pieces])
    sizes = {3: 2, 4: 4, 5: 8}
    extra = bytearray()
    entries = []
    base = len(data) + 2 + 12 * len(tags) + 4
    for tag in sorted(tags):
        kind, values = tags[tag]
        if kind == 5:
            raw = b"".join(struct.pack("<II", n, d) for n, d in values)
        else:
            raw = b"".join(struct.pack("<H" if kind == 3 else "<I", v) for v in values)
        count = len(values)
        if len(raw) <= 4:
            field = raw.ljust(4, b"\0")
        else:
            field = struct.pack("<I", base + len(extra))
            extra += raw
            if len(extra) % 2:
                extra += b"\0"
        entries.append(struct.pack("<HHI", tag, kind, count) + field)
    struct.pack_into("<I", data, 4, len(data))
    data += struct.pack("<H", len(entries)) + b"".join(entries) + b"\0\0\0\0" + extra
    with open(path, "wb") as f:
        f.write(data)


def ycbcr(path, width, height, hs, vs, rows_per_strip, orientation=1, deflate=False):
    """YCbCr, `hs` x `vs` blocks of luma and their chroma; libtiff cuts a
    single uncompressed strip into many, so a single strip is deflated."""
    across = -(-width // hs)
    pieces = []
    for top in range(0, height, rows_per_strip):
        rows = min(rows_per_strip, height - top)
        blocks = across * -(-rows // vs)
        pieces.append(samples(blocks * (hs * vs + 2), top + 7 * hs + vs))
    if deflate:
        pieces = [zlib.compress(p) for p in pieces]
    write(path, width, height, {258: (3, [8, 8, 8]), 259: (3, [8 if deflate else 1]), 262: (3, [6]),
                                274: (3, [orientation]), 277: (3, [3]),
                                278: (4, [rows_per_strip]), 530: (3, [hs, vs])}, pieces)


def two_samples(path, width, height, bits, photometric, rows_per_strip):
    """A value and an extra sample (unassociated alpha) a pixel."""
    row = -(-width * 2 * bits // 8)
    pieces = []
    for top in range(0, height, rows_per_strip):
        rows = min(rows_per_strip, height - top)
        pieces.append(samples(row * rows, top + bits))
    write(path, width, height, {258: (3, [bits, bits]), 259: (3, [1]), 262: (3, [photometric]),
                                277: (3, [2]), 278: (4, [rows_per_strip]), 338: (3, [2])},
          pieces)


def tiles(path, width, height, tile_width, tile_length, bits, spp, photometric, extra=None,
          orientation=1):
    """Tiles of `tile_width` x `tile_length`, clipped at the right and the
    bottom; deflated (libtiff reads an uncompressed tile whose size is no
    multiple of 1024 only from a mapped file)."""
    row = -(-tile_width * spp * bits // 8)
    count = -(-width // tile_width) * -(-height // tile_length)
    pieces = [zlib.compress(samples(row * tile_length, i + 3)) for i in range(count)]
    tags = {258: (3, [bits] * spp), 259: (3, [8]), 262: (3, [photometric]), 274: (3, [orientation]),
            277: (3, [spp]), 322: (4, [tile_width]), 323: (4, [tile_length])}
    if extra is not None:
        tags[338] = (3, [extra])
    write(path, width, height, tags, pieces, tiled=True)


def planes16(path, width, height, rows_per_strip, alpha):
    """16-bit RGB in separate planes, with unassociated alpha in a fourth."""
    planes = 4 if alpha else 3
    pieces = []
    for plane in range(planes):
        for top in range(0, height, rows_per_strip):
            rows = min(rows_per_strip, height - top)
            pieces.append(samples(width * rows * 2, 31 * plane + top))
    tags = {258: (3, [16] * planes), 259: (3, [1]), 262: (3, [2]), 277: (3, [planes]),
            278: (4, [rows_per_strip]), 284: (3, [2])}
    if alpha:
        tags[338] = (3, [2])
    write(path, width, height, tags, pieces)


def main():
    for hs, vs in ((1, 1), (2, 1), (2, 2), (4, 2), (4, 4), (1, 2), (4, 1)):
        # One strip of the whole picture: many bands of rows.
        ycbcr("ycbcr-%d%d-one-strip.tif" % (hs, vs), 1201, 161, hs, vs, 161, deflate=True)
        ycbcr("ycbcr-%d%d-strips.tif" % (hs, vs), 301, 203, hs, vs, 8)
    ycbcr("ycbcr-22-bottom-right.tif", 1201, 161, 2, 2, 161, orientation=3, deflate=True)
    ycbcr("ycbcr-42-left-bottom.tif", 301, 203, 4, 2, 12, orientation=8)
    for bits in (1, 2, 4, 8, 16):
        two_samples("grey-alpha-%d.tif" % bits, 301, 203, bits, 1, 16)
    two_samples("white-alpha-8.tif", 301, 203, 8, 0, 203)
    two_samples("white-alpha-1.tif", 301, 203, 1, 0, 203)
    two_samples("rgb-two-samples.tif", 301, 203, 8, 2, 32)
    planes16("separate16.tif", 301, 203, 10, False)
    planes16("separate16-alpha.tif", 301, 203, 203, True)
    tiles("tiles-24-grey16.tif", 301, 203, 24, 24, 16, 1, 1)
    tiles("tiles-24-rgb.tif", 301, 203, 24, 40, 8, 3, 2)
    tiles("tiles-24-rgba.tif", 301, 203, 24, 40, 8, 4, 2, extra=2, orientation=7)
    tiles("tiles-24-grey-alpha.tif", 301, 203, 24, 16, 8, 2, 1, extra=1)
    tiles("tiles-20-bilevel.tif", 301, 203, 20, 16, 1, 1, 0, orientation=2)


main()
