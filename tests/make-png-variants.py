#!/usr/bin/env python3
"""Writes, into the current folder, PNG files of every layout libpng and the
framework's handler treat apart: each colour type at each depth it allows,
with tRNS and without, Adam7 interlaced (down to pictures too small for
some passes), the colour chunks (gAMA, sRGB, cHRM, a profile libpng refuses),
pHYs in metres, without a unit and in a unit nobody knows, text before and
after the pixels, the pixels cut into many IDAT chunks, bytes after IEND;
and damaged copies: a checksum wrong in IDAT and in a text chunk, a byte of
the pixels flipped, a filter byte no filter has, extra compressed data, too
little of it, no IEND. The
samples are a fixed pseudo-random sequence, so that every conversion shows
in the pixels."""

import struct
import zlib

PASSES = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def samples(count, seed):
    """A fixed sequence of `count` bytes."""
    out = bytearray(count)
    x = seed or 1
    for i in range(count):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = (x >> 16) & 0xFF
    return bytes(out)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pixels(width, height, colour, depth, seed, palette_size=256, alpha_from=None):
    """Rows of packed samples: a list of `height` lists of `width` pixels,
    each a tuple of sample values."""
    bits = CHANNELS[colour] * depth
    raw = samples(width * height * ((bits + 7) // 8 + 1), seed)
    rows, at = [], 0
    top = (1 << depth) - 1
    for y in range(height):
        row = []
        for x in range(width):
            values = []
            for c in range(CHANNELS[colour]):
                v = raw[at] if depth <= 8 else raw[at] << 8 | raw[at + 1]
                at += 1 if depth <= 8 else 2
                v &= top
                if colour == 3:
                    v %= palette_size
                values.append(v)
            if alpha_from is not None and colour in (4, 6):
                # opaque up to the pixel `alpha_from`, then anything
                if y * width + x < alpha_from:
                    values[-1] = top
            row.append(tuple(values))
        rows.append(row)
    return rows


def pack(row, depth):
    """One row's pixels as the file's bytes."""
    if depth >= 8:
        out = bytearray()
        for p in row:
            for v in p:
                out += bytes([v]) if depth == 8 else struct.pack(">H", v)
        return bytes(out)
    out, acc, n = bytearray(), 0, 0
    for p in row:
        for v in p:
            acc = acc << depth | v
            n += depth
            if n == 8:
                out.append(acc)
                acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def filtered(lines, bpp, choose):
    """The rows with a filter byte each, filter `choose(y)` (0 to 4)."""
    out, prior = bytearray(), None
    for y, line in enumerate(lines):
        f = choose(y)
        up = prior if prior is not None else bytes(len(line))
        res = bytearray(len(line))
        for i, v in enumerate(line):
            a = line[i - bpp] if i >= bpp else 0
            b = up[i]
            c = up[i - bpp] if i >= bpp else 0
            if f == 0:
                pred = 0
            elif f == 1:
                pred = a
            elif f == 2:
                pred = b
            elif f == 3:
                pred = (a + b) // 2
            else:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
            res[i] = (v - pred) & 0xFF
        out += bytes([f]) + res
        prior = line
    return bytes(out)


def image_data(rows, width, height, colour, depth, interlaced):
    bpp = max(1, CHANNELS[colour] * depth // 8)
    choose = lambda y: y % 5
    if not interlaced:
        return filtered([pack(r, depth) for r in rows], bpp, choose)
    out = bytearray()
    for x0, y0, dx, dy in PASSES:
        sub = [[rows[y][x] for x in range(x0, width, dx)] for y in range(y0, height, dy)]
        if not sub or not sub[0]:
            continue
        out += filtered([pack(r, depth) for r in sub], bpp, choose)
    return bytes(out)


def png(width, height, colour, depth, seed=1, interlaced=False, before=(), after=(), trns=None,
        palette_size=256, idat_pieces=1, alpha_from=None, data=None, end=True, tail=b""):
    """A PNG file; `before` and `after` are chunks around the pixels."""
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0,
                                                           1 if interlaced else 0))
    if colour == 3:
        out += chunk(b"PLTE", samples(3 * palette_size, seed + 99))
    for c in before:
        out += c
    if trns is not None:
        out += chunk(b"tRNS", trns)
    rows = pixels(width, height, colour, depth, seed, palette_size, alpha_from)
    compressed = data if data is not None else zlib.compress(image_data(rows, width, height, colour, depth,
                                                                        interlaced), 9)
    step = -(-len(compressed) // idat_pieces)
    for i in range(0, len(compressed), step):
        out += chunk(b"IDAT", compressed[i:i + step])
    for c in after:
        out += c
    if end:
        out += chunk(b"IEND", b"")
    return out + tail


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def main():
    gamma = chunk(b"gAMA", struct.pack(">I", 45455))
    odd_gamma = chunk(b"gAMA", struct.pack(">I", 100000))
    srgb = chunk(b"sRGB", b"\0")
    chrm = chunk(b"cHRM", struct.pack(">8I", 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000))
    bad_profile = chunk(b"iCCP", b"fake\0\0" + zlib.compress(b"not a profile" * 20))
    text = chunk(b"tEXt", b"Comment\0made for the tests")
    ztext = chunk(b"zTXt", b"Description\0\0" + zlib.compress(b"compressed text"))
    time = chunk(b"tIME", struct.pack(">HBBBBB", 2024, 5, 6, 7, 8, 9))

    for colour, depths in ((0, (1, 2, 4, 8, 16)), (2, (8, 16)), (3, (1, 2, 4, 8)), (4, (8, 16)), (6, (8, 16))):
        for depth in depths:
            base = "c%d-d%d" % (colour, depth)
            size = 1 << depth if colour == 3 else 256
            write(base + ".png", png(37, 23, colour, depth, seed=colour * 17 + depth, palette_size=size))
            write(base + "-adam7.png", png(37, 23, colour, depth, seed=colour * 17 + depth + 1, interlaced=True,
                                           palette_size=size))
            if colour in (4, 6):
                # Opaque throughout: the framework gives no alpha.
                write(base + "-opaque.png", png(37, 23, colour, depth, seed=3, alpha_from=37 * 23))
                write(base + "-opaque-adam7.png",
                      png(37, 23, colour, depth, seed=4, interlaced=True, alpha_from=37 * 23))
                # Opaque up to a pixel in the middle of a row.
                write(base + "-late-alpha.png", png(37, 23, colour, depth, seed=5, alpha_from=37 * 11 + 5))
                write(base + "-late-alpha-adam7.png",
                      png(37, 23, colour, depth, seed=6, interlaced=True, alpha_from=37 * 11 + 5))
    # tRNS of each colour type that takes one: a grey or RGB value that
    # the pixels hold, or not; a palette's, whole or shorter.
    top = {1: 1, 2: 3, 4: 15, 8: 255, 16: 65535}
    for depth in (1, 2, 4, 8, 16):
        write("c0-d%d-trns.png" % depth, png(37, 23, 0, depth, seed=depth, trns=struct.pack(">H", top[depth] // 3)))
        write("c0-d%d-trns-adam7.png" % depth,
              png(37, 23, 0, depth, seed=depth, interlaced=True, trns=struct.pack(">H", 0)))
    for depth in (8, 16):
        rows = pixels(37, 23, 2, depth, 11)
        write("c2-d%d-trns.png" % depth, png(37, 23, 2, depth, seed=11, trns=struct.pack(">3H", *rows[5][7])))
        write("c2-d%d-trns-absent.png" % depth, png(37, 23, 2, depth, seed=11, trns=struct.pack(">3H", 1, 2, 3)))
        write("c2-d%d-trns-adam7.png" % depth,
              png(37, 23, 2, depth, seed=11, interlaced=True, trns=struct.pack(">3H", *rows[5][7])))
    for depth in (1, 2, 4, 8):
        size = 1 << depth
        write("c3-d%d-trns.png" % depth, png(37, 23, 3, depth, seed=depth, palette_size=size,
                                             trns=samples(size, depth)))
        write("c3-d%d-trns-short.png" % depth, png(37, 23, 3, depth, seed=depth, palette_size=size,
                                                   trns=b"\x00"))
        write("c3-d%d-trns-opaque.png" % depth, png(37, 23, 3, depth, seed=depth, palette_size=size,
                                                    trns=b"\xff" * size))
        write("c3-d%d-trns-adam7.png" % depth, png(37, 23, 3, depth, seed=depth, palette_size=size,
                                                   trns=samples(size, depth), interlaced=True))
    # A palette smaller than its indices reach, and a tRNS where the
    # colour type has an alpha already.
    write("c3-d8-small-palette.png", png(37, 23, 3, 8, seed=2).replace(
        chunk(b"PLTE", samples(3 * 256, 2 + 99)), chunk(b"PLTE", samples(3 * 16, 2 + 99))))
    write("c6-d8-trns.png", png(37, 23, 6, 8, seed=2, trns=struct.pack(">3H", 1, 2, 3)))
    # Pictures too small for some of Adam7's passes; one of a single row,
    # one of a single column, and a wide one.
    for w, h in ((1, 1), (2, 1), (1, 5), (3, 2), (5, 5), (9, 9), (300, 1), (1, 300), (1001, 7)):
        for colour, depth in ((2, 8), (6, 8), (3, 4), (0, 1)):
            write("small-%dx%d-c%d.png" % (w, h, colour), png(w, h, colour, depth, seed=w * h, interlaced=True,
                                                              palette_size=16 if colour == 3 else 256))
        write("small-%dx%d-c6-flat.png" % (w, h), png(w, h, 6, 16, seed=w + h))
    # The colour chunks: nothing is done with them, whatever they say;
    # libpng's warnings on a profile it refuses and on chunks that disagree.
    write("gamma.png", png(37, 23, 2, 8, before=[gamma]))
    write("gamma-odd.png", png(37, 23, 6, 16, before=[odd_gamma]))
    write("srgb.png", png(37, 23, 2, 8, before=[srgb, gamma, chrm]))
    write("srgb-odd-gamma.png", png(37, 23, 2, 8, before=[srgb, odd_gamma]))
    write("chrm.png", png(37, 23, 6, 8, before=[gamma, chrm]))
    write("bad-profile.png", png(37, 23, 2, 8, before=[bad_profile]))
    write("bad-profile-grey.png", png(37, 23, 0, 8, before=[bad_profile, srgb]))
    # Resolutions: metres, no unit, a unit nobody knows (the framework's
    # warning).
    write("phys-metre.png", png(37, 23, 2, 8, before=[chunk(b"pHYs", struct.pack(">IIB", 11811, 3937, 1))]))
    write("phys-none.png", png(37, 23, 2, 8, before=[chunk(b"pHYs", struct.pack(">IIB", 3, 2, 0))]))
    write("phys-unit.png", png(37, 23, 6, 8, before=[chunk(b"pHYs", struct.pack(">IIB", 72, 72, 7))]))
    write("phys-unit-silent.png", png(37, 23, 3, 8, before=[chunk(b"pHYs", struct.pack(">IIB", 72, 72, 9))]))
    # Text, time and other chunks before and after the pixels; many IDAT
    # chunks; bytes after IEND.
    write("text.png", png(37, 23, 2, 8, before=[text, ztext, time], after=[text, ztext]))
    write("chunks.png", png(37, 23, 3, 8, before=[chunk(b"bKGD", b"\x03"), chunk(b"sBIT", b"\x05\x06\x05"),
                                                   chunk(b"prVt", b"private")], after=[chunk(b"prVt", b"x")]))
    write("idat-pieces.png", png(37, 23, 6, 8, idat_pieces=97))
    write("idat-pieces-adam7.png", png(37, 23, 2, 16, interlaced=True, idat_pieces=13))
    write("tail.png", png(37, 23, 2, 8, tail=b"bytes after the end" * 9))
    # Damage.
    sound = png(37, 23, 2, 8, seed=9, before=[text])
    at = sound.index(b"IDAT") + 20
    write("idat-flipped.png", sound[:at] + bytes([sound[at] ^ 0x40]) + sound[at + 1:])
    at = sound.index(b"IEND") - 5
    write("idat-crc.png", sound[:at] + bytes([sound[at] ^ 0x40]) + sound[at + 1:])
    at = sound.index(b"tEXt") + 6
    write("text-crc.png", sound[:at] + bytes([sound[at] ^ 0x01]) + sound[at + 1:])
    write("after-text-crc.png", png(37, 23, 2, 8, after=[text[:-1] + bytes([text[-1] ^ 1])]))
    rows = pixels(37, 23, 2, 8, 9)
    raw = bytearray(image_data(rows, 37, 23, 2, 8, False))
    raw[(37 * 3 + 1) * 4] = 7
    write("bad-filter.png", png(37, 23, 2, 8, data=zlib.compress(bytes(raw))))
    good = image_data(rows, 37, 23, 2, 8, False)
    write("extra-data.png", png(37, 23, 2, 8, data=zlib.compress(good + b"\0" * 500)))
    write("short-data.png", png(37, 23, 2, 8, data=zlib.compress(good[:len(good) // 2])))
    write("no-iend.png", png(37, 23, 2, 8, end=False))
    write("bad-zlib.png", png(37, 23, 2, 8, data=b"\x78\x9c" + samples(400, 5)))
    write("no-plte.png", png(37, 23, 3, 8).replace(chunk(b"PLTE", samples(3 * 256, 1 + 99)), b""))
    # The photo sizes of a camera, small: a wide RGB picture of many rows.
    write("photo.png", png(640, 480, 2, 8, seed=21))
    write("photo-alpha.png", png(640, 480, 6, 8, seed=22))


main()
