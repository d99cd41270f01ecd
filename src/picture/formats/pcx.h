#ifndef PHOTOVIEWER_PICTURE_PCX_H
#define PHOTOVIEWER_PICTURE_PCX_H

#include <cstdint>

#include <wx/image.h>
#include <wx/stream.h>

#include "picture/formats/bytereader.h"
#include "picture/size/sized.h"

// A PCX header, its 128 bytes.
struct PcxHeader
{
    enum Fault { none, unsupported, noMemory, oldVersion };
    bool complete = false;
    unsigned manufacturer = 0;   // 10 for every PCX file
    unsigned version = 0;
    unsigned encoding = 0;       // not 0: run-length encoded
    unsigned bits = 0;           // a pixel, in each plane
    unsigned planes = 0;
    unsigned bytesPerLine = 0;   // each plane's, padding included
    std::uint64_t width = 0;     // 0 when the corners are crossed
    std::uint64_t height = 0;
    bool crossed = false;
    unsigned char palette[48] = {};   // 16 colours, for 1 to 4 bits a pixel

    Fault fault() const;
    // The smallest file that can hold the picture: a byte at least for
    // each line, encoded or not.
    std::uint64_t leastFileSize() const { return 128 + height; }
};

PcxHeader readPcxHeader(ByteReader& in);

// Decodes the pixels after `header` from `in` (the whole file) into
// `image`.
PcxHeader::Fault decodePcx(const PcxHeader& header, ByteReader& in, wxImage& image);

// Reads PCX pictures of 1, 2 or 4 bits a pixel (in one plane, or 1 bit in
// up to four planes) with the header's 16 colours (bitmaps black and
// white), of 8 bits with the
// palette at the file's end, and of 24 bits in three planes; runs may go
// on from one line to the next. A file whose lines are shorter than its
// width says is refused (the framework's reader reads past its line
// buffer). Writing is left to the framework's encoder.
class PcxHandler : public SizedImageHandler
{
public:
    PcxHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;
    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose = true) override;
    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};

#endif
