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
constexpr wxBitmapType heifBitmapType = wxBitmapType(wxBITMAP_TYPE_ANY + 10);   // HEIF, HEIC
constexpr wxBitmapType webpBitmapType = wxBitmapType(wxBITMAP_TYPE_ANY + 11);   // WebP
// wxBITMAP_TYPE_ANY + 12 and + 13 are for JPEG XL and camera RAW.
constexpr wxBitmapType avifBitmapType = wxBitmapType(wxBITMAP_TYPE_ANY + 9);    // AVIF

class wxImageHandler;
// Puts `handler` in the framework's handler order right after its GIF
// handler: after the readers whose signatures are exact (BMP, PNG, JPEG,
// TIFF, GIF), before those that claim files by a few loose bytes (ICO and
// CUR take any file starting 00 00 01 00, which an ftyp box of 256 bytes
// does). Deletes it if a handler of its type is registered already.
void insertImageHandler(wxImageHandler* handler);

// Registers the decoders of every catalogue format, bounds what a forged
// picture header can make them allocate, and puts the filter of benign
// decoder warnings in front of the log. Call once before decoding.
void registerImageHandlers();

class wxImageHandler;
// Puts `replacement` in the place of the registered handler of its type,
// in the same position of the handler order (where the first handler that
// recognises a file decides), and deletes the one it replaces. Does nothing
// but delete `replacement` if no handler of that type is registered.
void replaceImageHandler(wxImageHandler* replacement);

#endif
