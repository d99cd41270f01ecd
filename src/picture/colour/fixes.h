#ifndef PHOTOVIEWER_PICTURE_FIXES_H
#define PHOTOVIEWER_PICTURE_FIXES_H

#include <wx/image.h>

// Corrections of what the framework's decoders get wrong, made on the
// picture they decoded. Pictures of every other kind are left exactly as
// decoded.

// Colours divided by their alpha again, for TIFF pictures whose colours the
// decoder (libtiff's RGBA reader) gives multiplied by alpha.
void unpremultiply(wxImage& image);

#endif
