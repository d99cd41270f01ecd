#ifndef PHOTOVIEWER_PICTURE_FIXES_H
#define PHOTOVIEWER_PICTURE_FIXES_H

#include <wx/image.h>

#include "picture/metadata.h"

// Corrections of what the framework's decoders get wrong, each made on the
// picture they decoded, from the file's own header. Pictures of every
// other kind are left exactly as decoded.

// PNM: binary pictures with more than 8 bits per sample (maxval above
// 255), which the decoder reads as bytes and scales to black, decoded here.
void fixPnm(wxImage& image, const ByteSource& file);

// Colours divided by their alpha again, for TIFF pictures whose colours the
// decoder (libtiff's RGBA reader) gives multiplied by alpha.
void unpremultiply(wxImage& image);

#endif
