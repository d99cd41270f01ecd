#ifndef PHOTOVIEWER_PICTURE_FINISH_H
#define PHOTOVIEWER_PICTURE_FINISH_H

#include <wx/image.h>
#include <wx/string.h>

// Makes a freshly decoded picture what a person expects to see: the
// framework decoder's faults for its format corrected, a mask colour made
// transparent, the colours converted to sRGB from the space its file
// describes and the picture turned upright. `fd` is the open picture
// file, read here with small bounded reads of its header and metadata;
// `type` is the handler that decoded it. Done once, at load.
void finishPicture(wxImage& image, int fd, wxBitmapType type);

class ByteSource;
// The same, with `bytes` the file's bytes as the loader already holds their
// start, so that headers and metadata are not read from the file again.
void finishPicture(wxImage& image, const ByteSource& bytes, int fd, wxBitmapType type);

#endif
