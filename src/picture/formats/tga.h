#ifndef PHOTOVIEWER_PICTURE_TGA_H
#define PHOTOVIEWER_PICTURE_TGA_H

#include <cstdint>

#include <wx/image.h>
#include <wx/stream.h>

#include "picture/formats/bytereader.h"
#include "picture/size/sized.h"

// A TGA header, its 18 bytes.
struct TgaHeader
{
    enum Fault { none, unsupported, noMemory, unreadable };
    bool complete = false;   // 18 bytes there
    unsigned idLength = 0;
    unsigned colourMapType = 0;
    unsigned imageType = 0;
    unsigned paletteStart = 0;
    unsigned paletteLength = 0;
    unsigned paletteBits = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned bpp = 0;
    bool topDown = false;

    bool mapped() const { return colourMapType == 1; }
    // Whether the picture gets alpha, as the framework decides it: from the
    // palette's depth for mapped files, from the pixels' otherwise.
    bool alpha() const
    {
        return mapped() ? paletteBits == 16 || paletteBits == 32 : bpp == 16 || bpp == 32;
    }
    // Whether the framework claims such a file.
    bool claimed() const;
    // What keeps it from being decoded, known from the header alone.
    Fault fault() const;
    // The smallest file that can hold the picture: its raw pixels all, or
    // for run-length encoded ones a packet of two bytes at least for every
    // 128 pixels.
    std::uint64_t leastFileSize() const;
};

TgaHeader readTgaHeader(ByteReader& in);

// Decodes the palette and pixels after `header` from `in` (the whole file)
// into `image`.
TgaHeader::Fault decodeTga(const TgaHeader& header, ByteReader& in, wxImage& image);

// Reads TGA pictures of types 1, 2, 3, 9, 10 and 11 as the framework's
// reader decodes them (its depths, its alpha, its palettes, rows stored
// from the bottom or the top), checking every palette index, run and
// length against the file. Writing is left to the framework's encoder.
class TgaHandler : public SizedImageHandler
{
public:
    TgaHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;
    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose = true) override;
    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};

#endif
