#ifndef PHOTOVIEWER_PICTURE_FINISH_H
#define PHOTOVIEWER_PICTURE_FINISH_H

#include <wx/image.h>
#include <wx/string.h>

#include "picture/metadata/metadata.h"

// Makes a freshly decoded picture what a person expects to see: the
// framework decoder's faults for its format corrected, a mask colour made
// transparent, the colours converted to sRGB from the space its file
// describes and the picture turned upright. `fd` is the open picture
// file, read here with small bounded reads of its header and metadata;
// `type` is the handler that decoded it, whose format's entry says what
// its file is read for. Done once, at load.
void finishPicture(wxImage& image, int fd, wxBitmapType type);

// The same, with `bytes` the file's bytes as the loader already holds their
// start, so that headers and metadata are not read from the file again.
void finishPicture(wxImage& image, const ByteSource& bytes, int fd, wxBitmapType type);

// What a format's file says of how its decoded pixels are to be shown, for
// the steps that every picture goes through: the colour space they are in
// and the turn that makes them upright.
struct FinishingNeeds
{
    PictureMetadata metadata;
    int orientation = 0;   // Exif Orientation 1..8, 0 for none
};

// Those of the framework's decoders: JPEG's Exif orientation and profile,
// PNG's colour chunks, and TIFF's profile and the turn the framework's
// reader leaves, its premultiplied colours divided out of `image`.
FinishingNeeds jpegFinishing(wxImage& image, const ByteSource& file, int fd);
FinishingNeeds pngFinishing(wxImage& image, const ByteSource& file, int fd);
FinishingNeeds tiffFinishing(wxImage& image, const ByteSource& file, int fd);

#endif
