#ifndef PHOTOVIEWER_PICTURE_LIBRARYNEED_H
#define PHOTOVIEWER_PICTURE_LIBRARYNEED_H

#include <cstdint>

#include <wx/gdicmn.h>

#include "picture/metadata/metadata.h"
#include "picture/size/sized.h"

// The picture a file holds and the memory its decoding takes, for the
// formats that the framework's handlers decode with a format library:
// each asks that library's own header reading, the very code the decode
// then runs, so that the memory check and the decoder read the same
// picture. A header the library refuses gives an unknown size and what a
// decode that fails there takes.

// libjpeg's jpeg_read_header and output dimensions, in the colour space the
// framework asks for; a picture of several scans holds every coefficient.
DecodeNeed jpegNeed(const ByteSource& file, std::uint64_t length);
// The same decoded at 1 / `denominator` (libjpeg's scale_denom): the
// picture and the rows at that size, the coefficients of a picture of
// several scans as many as at full size.
DecodeNeed jpegScaledNeed(const ByteSource& file, std::uint64_t length, unsigned denominator);

// The PNG reader's own reading of the IHDR (readPngHeader, with libpng's
// limits), the rest of the header up to the pixels read by png_read_info.
DecodeNeed pngNeed(const ByteSource& file, std::uint64_t length);

// libtiff's reading of the directory the TIFF reader decodes (the first):
// its size, alpha, strips or tiles and planes, whatever types it uses.
DecodeNeed tiffNeed(const ByteSource& file, std::uint64_t length);

// The need of a file of `type` read by its format's library, as the format
// table says; false for a format whose reader sizes its own pictures.
bool libraryNeed(wxBitmapType type, const ByteSource& file, std::uint64_t length,
                 DecodeNeed& need);

#endif
