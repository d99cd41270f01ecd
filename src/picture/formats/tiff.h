#ifndef PHOTOVIEWER_PICTURE_TIFF_H
#define PHOTOVIEWER_PICTURE_TIFF_H

#include <wx/image.h>
#include <wx/imagtiff.h>
#include <wx/stream.h>

// Reads TIFF pictures with libtiff as the framework's handler does, to the
// byte: the same directory for an index, the same RGBA reading (libtiff's,
// turned over as its Orientation tag says) and the framework's own reading
// of grey pictures with one extra sample, the same alpha, options
// (photometric interpretation, samples, bits, compression, resolution and
// its unit), reports and failures; libtiff's own messages reach the log
// through the framework's handlers, which its constructor installs. Two
// differences, neither visible in the picture: its memory is not cleared
// first, since every pixel is written once, and libtiff's RGBA pixels pass
// through a band of a few rows (or one tile) on their way into it, instead
// of a raster of the whole picture at 4 bytes a pixel. A 12 MP picture's
// pages are then touched once, by the decoder. Camera raws, many of them
// TIFF files, it leaves to the RawHandler. Saving and the count of images
// are the framework's.
class TiffHandler : public wxTIFFHandler
{
public:
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};

#endif
