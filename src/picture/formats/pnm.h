#ifndef PHOTOVIEWER_PICTURE_PNM_H
#define PHOTOVIEWER_PICTURE_PNM_H

#include <cstddef>
#include <cstdint>

#include <wx/image.h>
#include <wx/stream.h>

#include "picture/formats/bytereader.h"
#include "picture/size/sized.h"

// A PNM header: the kind ('1' to '6'), the size, the largest sample value
// and where the samples start.
struct PnmHeader
{
    enum Fault { none, notRecognised, truncated, tooLarge };
    Fault fault = notRecognised;
    char kind = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t maxval = 1;   // 1 for bitmaps
    std::size_t data = 0;       // offset of the samples

    bool plain() const { return kind >= '1' && kind <= '3'; }
    // The smallest file that can hold the samples: every sample takes a
    // byte at least (plain ones a separator too).
    std::uint64_t leastFileSize() const;
    int channels() const { return kind == '3' || kind == '6' ? 3 : 1; }
};

// Reads the header from the start of `in`: comment lines before the magic,
// as the framework allows them; then the fields separated by white space
// and comments, the size on the magic's line as well. Leaves `in` failed
// when its bytes end inside the header.
PnmHeader readPnmHeader(ByteReader& in);

// Decodes the samples after `header` from `in` (the whole file) into
// `image`; the fault when they are damaged or missing.
PnmHeader::Fault decodePnm(const PnmHeader& header, ByteReader& in, wxImage& image);

// Reads PBM, PGM and PPM pictures, plain and raw, with 8 or 16 bits a
// sample, in place of the framework's reader (which recurses once per
// comment line, reads 16-bit samples as bytes, refuses bitmaps and
// ignores the rest of the magic's line). Writing is left to the framework's
// encoder.
class PnmHandler : public SizedImageHandler
{
public:
    PnmHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;
    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose = true) override;
    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};

#endif
