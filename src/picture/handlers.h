#ifndef PHOTOVIEWER_PICTURE_HANDLERS_H
#define PHOTOVIEWER_PICTURE_HANDLERS_H

#include <wx/gdicmn.h>

// The bitmap types of our handlers for formats the framework does not know,
// past the end of its own enumeration (whose last value is
// wxBITMAP_TYPE_ANY) so that they can never meet one of its types. Each
// format has its own value, given here only.
constexpr wxBitmapType heifBitmapType = wxBitmapType(wxBITMAP_TYPE_ANY + 100);   // HEIF, HEIC, AVIF
constexpr wxBitmapType webpBitmapType = wxBitmapType(wxBITMAP_TYPE_ANY + 101);   // WebP
// wxBITMAP_TYPE_ANY + 102 and + 103 are JPEG XL's and camera RAW's.

// Registers the decoders of every catalogue format, bounds what a forged
// picture header can make them allocate, and puts the filter of benign
// decoder warnings in front of the log. Call once before decoding.
void registerImageHandlers();

#endif
