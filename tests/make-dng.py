#!/usr/bin/python3
"""Writes a small DNG a camera could have made, from a PNG photograph.

make-dng.py PHOTO.png OUT.dng [--orientation N] [--preview full|small|none]
                               [--jpeg PREVIEW.jpg]

The raw image is an RGGB Bayer mosaic of the photograph's linear light at
12 bits in a SubIFD; IFD 0 holds the camera's preview (8-bit RGB, the
photograph itself, full size or an eighth of it), as DNG asks. With --jpeg,
the preview is that JPEG file as cameras store theirs (full size).
"""
import argparse

import numpy
import tifffile
from skimage import io, transform

parser = argparse.ArgumentParser()
parser.add_argument("photo")
parser.add_argument("out")
parser.add_argument("--orientation", type=int, default=1)
parser.add_argument("--preview", choices=["full", "small", "none"], default="full")
parser.add_argument("--jpeg")
args = parser.parse_args()

rgb = io.imread(args.photo)[:, :, :3]
height, width = rgb.shape[0] // 2 * 2, rgb.shape[1] // 2 * 2
rgb = rgb[:height, :width]
linear = numpy.where(rgb / 255.0 <= 0.04045, rgb / 255.0 / 12.92,
                     ((rgb / 255.0 + 0.055) / 1.055) ** 2.4)
white = 4095
mosaic = numpy.empty((height, width), numpy.uint16)
mosaic[0::2, 0::2] = linear[0::2, 0::2, 0] * white
mosaic[0::2, 1::2] = linear[0::2, 1::2, 1] * white
mosaic[1::2, 0::2] = linear[1::2, 0::2, 1] * white
mosaic[1::2, 1::2] = linear[1::2, 1::2, 2] * white

def rational(values):
    out = []
    for v in values:
        out += [int(round(v * 10000)), 10000]
    return out

# The camera's colours are sRGB's own: XYZ (D65) to camera is XYZ to linear sRGB.
xyz_to_srgb = [3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570]
srational = []
for v in xyz_to_srgb:
    srational += [int(round(v * 10000)), 10000]

camera = [
    (271, "s", 0, "Photoviewer", True),          # Make
    (272, "s", 0, "Test Camera", True),          # Model
    (274, "H", 1, args.orientation, True),       # Orientation
    (306, "s", 0, "2024:05:17 10:11:12", True),  # DateTime
    (50706, "B", 4, (1, 4, 0, 0), True),         # DNGVersion
    (50707, "B", 4, (1, 1, 0, 0), True),         # DNGBackwardVersion
    (50708, "s", 0, "Photoviewer Test Camera", True),  # UniqueCameraModel
    (50721, "2i", 9, srational, True),           # ColorMatrix1
    (50728, "2I", 3, rational([1, 1, 1]), True),  # AsShotNeutral
    (50778, "H", 1, 21, True),                   # CalibrationIlluminant1: D65
]
raw_tags = [
    (33421, "H", 2, (2, 2), True),               # CFARepeatPatternDim
    (33422, "B", 4, (0, 1, 1, 2), True),         # CFAPattern: RGGB
    (50717, "I", 1, white, True),                # WhiteLevel
]

with tifffile.TiffWriter(args.out) as tif:
    if args.preview == "none":
        tif.write(mosaic, photometric=32803, subfiletype=0, extratags=camera + raw_tags,
                  metadata=None)
    else:
        preview = rgb if args.preview == "full" else (transform.resize(
            rgb, (height // 8, width // 8), anti_aliasing=True) * 255).astype(numpy.uint8)
        tif.write(preview, photometric="rgb", subfiletype=1, subifds=1, extratags=camera,
                  metadata=None)
        tif.write(mosaic, photometric=32803, subfiletype=0, extratags=raw_tags, metadata=None)

if args.jpeg:
    # tifffile writes no JPEG without imagecodecs: the full-size strip,
    # written uncompressed, is overwritten with the JPEG's bytes.
    jpeg = open(args.jpeg, "rb").read()
    with tifffile.TiffFile(args.out, mode="r+b") as tif:
        page = tif.pages[0]
        offset = page.dataoffsets[0]
        assert len(jpeg) <= page.databytecounts[0]
        page.tags["Compression"].overwrite(7)
        page.tags["StripByteCounts"].overwrite(len(jpeg))
        page.tags["PhotometricInterpretation"].overwrite(6)
        tif.filehandle.seek(offset)
        tif.filehandle.write(jpeg)
