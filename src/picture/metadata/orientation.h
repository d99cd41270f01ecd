#ifndef PHOTOVIEWER_PICTURE_ORIENTATION_H
#define PHOTOVIEWER_PICTURE_ORIENTATION_H

#include <wx/image.h>

// Turns a picture stored in Exif/TIFF orientation `orientation` (1 to 8)
// upright: 2-4 mirror or turn it in place, 5-8 transpose it with one
// transient copy. Any other value leaves it as it is.
void applyOrientation(wxImage& image, int orientation);

// The orientation still to apply to what the TIFF reader (the framework's,
// to the byte) gives for a file tagged `orientation`: libtiff's RGBA
// reader flips rows and columns for every orientation but never
// transposes, so 5-8 come out mirrored only.
int tiffResidualOrientation(int orientation);

// The Exif orientation of a HEIF container's turn: a rotation by
// `quarters` quarter turns anticlockwise (irot), then a mirror (imir) by
// its mode: 0 exchanges top and bottom, 1 left and right (Exif's 4 and 2),
// any other value none.
int orientationOfTurn(int quarters, int mirrorMode);

#endif
