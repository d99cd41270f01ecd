#ifndef PHOTOVIEWER_PICTURE_COLOURPROFILE_H
#define PHOTOVIEWER_PICTURE_COLOURPROFILE_H

#include <vector>

#include <wx/image.h>

#include "picture/metadata/metadata.h"

// Converts the picture's colours from the space its file describes to
// sRGB, the screen's, in place (alpha untouched): an embedded ICC profile,
// else PNG's gAMA and cHRM. A picture tagged sRGB (by its sRGB chunk or a
// profile equal to sRGB), one that says nothing, one whose profile is
// damaged or not for RGB pixels is left exactly as decoded, silently.
void convertToSrgb(wxImage& image, const PictureMetadata& meta);

// Whether `icc` is a well-formed RGB profile that converts to sRGB as sRGB
// itself does (to the last 8-bit level); false for damaged profiles too.
bool isSrgbProfile(const std::vector<unsigned char>& icc);

// Converts `pixels` RGB pixels in place with the profile `icc`; false when
// the profile cannot be used (nothing is changed then). For tests and the
// fuzzer: convertToSrgb is the program's way in.
bool convertPixels(unsigned char* rgb, std::size_t pixels, const std::vector<unsigned char>& icc);

#endif
