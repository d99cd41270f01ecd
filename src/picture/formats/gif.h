#ifndef PHOTOVIEWER_PICTURE_GIF_H
#define PHOTOVIEWER_PICTURE_GIF_H

#include <wx/image.h>
#include <wx/stream.h>

#include "picture/size/sized.h"

// Reads GIF pictures with giflib, giving the pixels, mask colour, palette
// and comment that the framework's own GIF reader gives for a sound file,
// and for a damaged one a report instead of reading past its buffers or
// from memory it never wrote. Writing is left to the framework's encoder.
class GifHandler : public SizedImageHandler
{
public:
    GifHandler();

    // The frame that LoadFile decodes, found by the same giflib reading.
    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;
    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose = true) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
    int DoGetImageCount(wxInputStream& stream) override;
};

#endif
