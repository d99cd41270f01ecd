#ifndef PHOTOVIEWER_PICTURE_BMP_H
#define PHOTOVIEWER_PICTURE_BMP_H

#include <cstdint>

#include <wx/image.h>
#include <wx/stream.h>

#include "picture/formats/bytereader.h"
#include "picture/size/sized.h"

// A device-independent bitmap: the picture of a BMP file after its file
// header, and of each picture of an icon or cursor that is not a PNG.

// What is wrong with a DIB's header, each reported as the framework's
// reader reports it where it has words for it.
enum class DibFault
{
    none,
    cut,           // the file ends within the header or the palette
    headerSize,    // a header of no version the format has
    noSize,        // no width or no height
    tooWide,       // more than 32767 columns
    tooTall,       // more than 32767 rows
    depth,         // bits per pixel other than 1, 4, 8, 16, 24, 32
    encoding,      // a compression it does not know
    mismatch,      // a compression that does not go with the depth
    colourCount,   // a palette of more than 256 entries
};

struct DibHeader
{
    DibFault fault = DibFault::none;
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::uint32_t rows = 0;     // the picture's (an icon's: without its mask)
    bool topDown = false;
    unsigned bpp = 0;
    std::uint32_t compression = 0;   // 0 raw, 1 RLE8, 2 RLE4, 3 bit fields
    std::int32_t colourCount = 0;    // as the header gives it (0: all)
    std::uint32_t paletteEntries = 0;   // entries read (of 3 bytes in the old header, else 4)
    std::uint32_t masks[4] = {};        // red, green, blue, alpha
    bool alphaMask = false;             // the header gives an alpha mask
    bool resolution = false;            // pixels a centimetre
    int resolutionX = 0, resolutionY = 0;
    std::uint64_t paletteAt = 0;   // from the DIB's start
    std::uint64_t dataAt = 0;      // from the DIB's start

    bool alpha() const { return bpp == 32 && (compression == 0 || alphaMask); }
};

// Reads the DIB header at the start of `dib` (which runs to the file's end)
// as the framework's reader takes it: for BMP files `dataOffset` is where
// the file header puts the pixels, from the DIB's start (the pixels come
// after the palette in any case); an icon's header gives the height of
// its picture and mask together.
DibHeader parseDib(ByteReader dib, bool icon, std::int64_t dataOffset);

// The report for a header fault, in the framework's words where it has some.
wxString dibFaultReport(const DibHeader& header, bool icon);

// Whether the picture fits the framework's picture, whose byte count is an int.
bool dibFitsImage(std::uint64_t width, std::uint64_t rows);

// Decodes the DIB whose header is `header` from `dib` into `image`. Icons
// then read their mask after the pixels. The file's pixels are checked to
// be there before the picture is made; false with the framework's report
// (when `verbose`) when they are not. Throws std::bad_alloc for a picture
// larger than the framework's picture can hold.
bool loadDib(const DibHeader& header, const ByteReader& dib, bool icon, wxImage* image, bool verbose);

// The memory decoding the DIB takes beside the file's bytes.
std::uint64_t dibNeed(const DibHeader& header, bool icon);

// Reads BMP files of every depth and encoding the framework reads (1, 4,
// 8, 16, 24 and 32 bits, bit fields, RLE4 and RLE8, the old 12-byte
// header), bottom up and top down, with the framework's pictures, options
// and reports; 16-bit colours spread over the full range, the alpha mask of
// newer headers honoured, and files it misreads (bit fields after a 40-byte
// header, the 16-byte OS/2 header, RLE with blank rows) read right. Writing
// is left to the framework's encoder.
class BmpHandler : public SizedImageHandler
{
public:
    BmpHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;
    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose = true) override;
    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};

#endif
