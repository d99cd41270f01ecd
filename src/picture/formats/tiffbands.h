#ifndef PHOTOVIEWER_PICTURE_TIFFBANDS_H
#define PHOTOVIEWER_PICTURE_TIFFBANDS_H

#include <cstdint>

// Arithmetic of the TIFF reader's passage through libtiff's RGBA reader:
// libtiff converts each strip or tile it decodes into 4-byte RGBA pixels,
// which the reader takes a band at a time into a small buffer, then into
// the picture's rows, instead of a raster of the whole picture.

// The rows of a strip converted at a time for a picture `width` pixels
// wide: about 256 KB of RGBA pixels, a multiple of 4 rows so that a band
// never cuts a block of subsampled YCbCr (1, 2 or 4 rows high) in two.
std::uint32_t tiffBandRows(std::uint32_t width);

// The 4-byte pixels of the band buffer for a `width` x `height` picture,
// in strips or in tiles of `tileWidth` x `tileLength`: a band of strip
// rows, or one tile clipped to the picture (libtiff hands a tile whole).
// A margin of four rows and four pixels keeps within the buffer a
// conversion that would write a whole subsampled block at the picture's
// edge.
std::uint64_t tiffBandPixels(bool tiled, std::uint32_t width, std::uint32_t height,
                             std::uint32_t tileWidth, std::uint32_t tileLength);

// The framework asks libtiff for the picture top row first, left column
// first, so that libtiff turns it over and mirrors its rows as its
// Orientation tag says. The reader asks for the same turning over but
// mirrors the columns itself, as it writes them: libtiff would mirror
// them in a raster of the whole picture, after it. The orientation to ask
// libtiff for a file tagged `orientation` (1 to 8; another value is
// libtiff's default), and whether the columns are then to be mirrored.
std::uint16_t tiffRequestedOrientation(std::uint16_t orientation);
bool tiffMirrorsColumns(std::uint16_t orientation);

// Whether the framework's reader gives a picture alpha: for one extra
// sample or more whose first is alpha or unspecified, and for RGB of four
// samples none of which is said to be extra.
bool tiffPictureHasAlpha(std::uint16_t extraSamples, const std::uint16_t* kinds,
                         std::uint16_t samplesPerPixel, std::uint16_t photometric);

// Whether libtiff, so asked, hands the rows of a file tagged `orientation`
// bottom first: those stored from the bottom up.
bool tiffTurnsOver(std::uint16_t orientation);

#endif
