#ifndef PHOTOVIEWER_PICTURE_HANDLERS_H
#define PHOTOVIEWER_PICTURE_HANDLERS_H

#include <wx/gdicmn.h>

// The bitmap types of our handlers for formats the framework does not know,
// past its own last value (wxBITMAP_TYPE_ANY, 50) so that they never meet
// one of its types, and within the values the enumeration can hold: with
// no fixed underlying type they end at 63 (the six bits its enumerators
// need), and a wxBitmapType of any higher value is undefined behaviour
// (UndefinedBehaviorSanitizer stops on it). Each format has its own value,
// given here only.
constexpr wxBitmapType heifBitmapType = wxBitmapType(wxBITMAP_TYPE_ANY + 10);   // HEIF, HEIC, AVIF
constexpr wxBitmapType webpBitmapType = wxBitmapType(wxBITMAP_TYPE_ANY + 11);   // WebP
// wxBITMAP_TYPE_ANY + 12 and + 13 are for JPEG XL and camera RAW.

// Registers the decoders of every catalogue format, bounds what a forged
// picture header can make them allocate, and puts the filter of benign
// decoder warnings in front of the log. Call once before decoding.
void registerImageHandlers();

#endif
