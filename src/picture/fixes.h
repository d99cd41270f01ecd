#ifndef PHOTOVIEWER_PICTURE_FIXES_H
#define PHOTOVIEWER_PICTURE_FIXES_H

#include <wx/image.h>

#include "picture/metadata.h"

// Corrections of what the framework's decoders get wrong, each made on the
// picture they decoded, from the file's own header. Pictures of every
// other kind are left exactly as decoded.

// BMP: 16-bit pixels spread over the full range (the decoder shifts 5 bits
// to 0..248), and the alpha channel of 32-bit pictures whose header gives
// an alpha mask (V4/V5 headers: the decoder ignores the mask and draws the
// picture opaque).
void fixBmp(wxImage& image, const ByteSource& file);

// Colours divided by their alpha again, for TIFF pictures whose colours the
// decoder (libtiff's RGBA reader) gives multiplied by alpha.
void unpremultiply(wxImage& image);

#endif
