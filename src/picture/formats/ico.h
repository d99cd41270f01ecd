#ifndef PHOTOVIEWER_PICTURE_ICO_H
#define PHOTOVIEWER_PICTURE_ICO_H

#include <cstdint>

#include <wx/image.h>
#include <wx/stream.h>

#include "picture/formats/bytereader.h"
#include "picture/size/sized.h"

// Icon and cursor files: a directory of pictures, each a DIB with its mask
// or a PNG. The framework's choice of picture is kept: the widest, of the
// most colours, the last of equals; a PNG goes to the PNG handler.

// Decodes the icon file `file` (its directory at the start) into `image`:
// picture `index`, or the framework's choice for -1. A cursor read by a
// cursor's handler (`cursorHandler`) gets its hot spot as the picture's
// options. False with the framework's report when the file is damaged.
bool loadIcon(const ByteReader& file, wxImage* image, bool verbose, int index, bool cursorHandler);

// The picture loadIcon decodes from a file of `length` bytes, and what
// decoding it takes, the file's bytes held included.
DecodeNeed iconNeed(const ByteSource& file, std::uint64_t length);

// The framework's test of an icon or cursor file's start: 0, the type (1
// icon, 2 cursor), a count of pictures other than 0.
bool isIconStart(wxInputStream& stream, unsigned type);

// Reads icon files (type ICO) or cursor files (type CUR) as the framework's
// handlers read them, with their pictures, masks, hot spots and reports,
// through the bounded DIB reader. Writing is left to the framework's encoder.
class IconHandler : public SizedImageHandler
{
public:
    explicit IconHandler(wxBitmapType type);

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;
    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose = true) override;
    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
    int DoGetImageCount(wxInputStream& stream) override;
};

#endif
