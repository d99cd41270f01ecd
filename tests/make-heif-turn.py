#!/usr/bin/python3
"""Gives a HEIF file's primary image a rotation and a mirror, as a phone's
editor writes them, where heif-enc writes neither.

make-heif-turn.py IN.heic OUT.heic [--irot QUARTERS] [--imir MODE]

Appends an irot property (QUARTERS quarter turns anticlockwise) and then an
imir property (MODE 0: top and bottom exchanged, 1: left and right) to the
item property container, associates them with the primary item after its
own properties, in that order, and moves the file offsets of the item
locations by what the meta box grew.
"""
import argparse
import struct

parser = argparse.ArgumentParser()
parser.add_argument("source")
parser.add_argument("out")
parser.add_argument("--irot", type=int)
parser.add_argument("--imir", type=int)
args = parser.parse_args()

data = bytearray(open(args.source, "rb").read())


def boxes(start, end):
    """(offset, size, type, header length) of each box in [start, end)."""
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[at + 8:at + 16])[0]
            header = 16
        elif size == 0:
            size = end - at
        yield at, size, kind.decode("latin-1"), header
        at += size


def find(start, end, kind):
    for box in boxes(start, end):
        if box[2] == kind:
            return box
    raise SystemExit("no %s box" % kind)


meta = find(0, len(data), "meta")
meta_body = meta[0] + meta[3] + 4  # a full box
pitm = find(meta_body, meta[0] + meta[1], "pitm")
version = data[pitm[0] + 8]
primary = struct.unpack(">H" if version == 0 else ">I",
                        data[pitm[0] + 12:pitm[0] + (14 if version == 0 else 16)])[0]
iprp = find(meta_body, meta[0] + meta[1], "iprp")
ipco = find(iprp[0] + 8, iprp[0] + iprp[1], "ipco")
ipma = find(iprp[0] + 8, iprp[0] + iprp[1], "ipma")
count = sum(1 for _ in boxes(ipco[0] + 8, ipco[0] + ipco[1]))

added = b""
if args.irot is not None:
    added += struct.pack(">I4sB", 9, b"irot", args.irot & 3)
if args.imir is not None:
    added += struct.pack(">I4sB", 9, b"imir", args.imir & 1)
new = len(added) // 9

# The primary item's associations, each one byte (indices under 128).
ipma_version, ipma_flags = data[ipma[0] + 8], int.from_bytes(data[ipma[0] + 9:ipma[0] + 12], "big")
assert ipma_flags & 1 == 0, "two-byte associations"
at = ipma[0] + 16
entries = struct.unpack(">I", data[ipma[0] + 12:at])[0]
insert_at = None
for _ in range(entries):
    item = struct.unpack(">H" if ipma_version < 1 else ">I", data[at:at + (2 if ipma_version < 1 else 4)])[0]
    at += 2 if ipma_version < 1 else 4
    n = data[at]
    if item == primary:
        data[at] = n + new
        insert_at = at + 1 + n
    at += 1 + n
assert insert_at is not None, "no association of the primary item"
links = bytes(count + 1 + i for i in range(new))

growth = len(added) + len(links)
ipco_end = ipco[0] + ipco[1]
# The later insertion first, so that the earlier offset stays right.
if insert_at > ipco_end:
    data[insert_at:insert_at] = links
    data[ipco_end:ipco_end] = added
else:
    data[ipco_end:ipco_end] = added
    data[insert_at:insert_at] = links


def grow(offset, by):
    size = struct.unpack(">I", data[offset:offset + 4])[0]
    data[offset:offset + 4] = struct.pack(">I", size + by)


grow(meta[0], growth)
grow(iprp[0], growth)
grow(ipco[0] if ipco[0] < insert_at else ipco[0] + len(links), len(added))
ipma_at = ipma[0] + (len(added) if ipma[0] > ipco[0] else 0)
grow(ipma_at, len(links))

# The item locations point into the file past the meta box: moved by its growth.
iloc = find(meta_body, meta[0] + meta[1] + growth, "iloc")
at = iloc[0] + 8
iloc_version = data[at]
at += 4
sizes = data[at] << 8 | data[at + 1]
offset_size, length_size, base_size = sizes >> 12, sizes >> 8 & 15, sizes >> 4 & 15
index_size = sizes & 15 if iloc_version in (1, 2) else 0
at += 2
if iloc_version < 2:
    items = struct.unpack(">H", data[at:at + 2])[0]
    at += 2
else:
    items = struct.unpack(">I", data[at:at + 4])[0]
    at += 4


def moved(at, size):
    if size == 0:
        return
    value = int.from_bytes(data[at:at + size], "big")
    if value > meta[0]:
        data[at:at + size] = (value + growth).to_bytes(size, "big")


for _ in range(items):
    at += 2 if iloc_version < 2 else 4
    method = 0
    if iloc_version in (1, 2):
        method = data[at + 1] & 15
        at += 2
    at += 2  # data reference index
    if method == 0:
        moved(at, base_size)
    base = int.from_bytes(data[at:at + base_size], "big") if base_size else 0
    at += base_size
    extents = struct.unpack(">H", data[at:at + 2])[0]
    at += 2
    for _ in range(extents):
        at += index_size
        if method == 0 and base == 0:
            moved(at, offset_size)
        at += offset_size + length_size

open(args.out, "wb").write(bytes(data))
