/*
 * Turns PCX files into 8-bit RGB pictures and works out beforehand what decoding one will need.
 * Loading and the estimate both go through readPcxHeader and PcxHeader::fault, so they judge a
 * file by the same rules. LoadFile takes the whole stream into memory first, because an 8-bit
 * picture's palette at the end of the file is wanted before its pixels. decodePcx then seeks back
 * to the end of the header and draws one line of all planes at a time from a single LineReader,
 * which carries unfinished runs from line to line.
 */
#include "picture/formats/pcx.h"

#include <cstring>
#include <vector>

#include <wx/imagpcx.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "picture/formats/headerpass.h"

namespace {

constexpr unsigned headerSize = 128;
constexpr std::size_t paletteSize = 769;   // the marker 12, then 256 colours

// The two layouts with a byte a sample: one plane of palette indexes, or three planes of red,
// green and blue. Neither uses the header's 16 colours.
bool eightBits(const PcxHeader& h)
{
    return h.bits == 8 && (h.planes == 1 || h.planes == 3);
}

// The bytes of one line of every plane, from the run-length encoded or
// raw data; runs go on into the next line.
class LineReader
{
public:
    // The line is not empty: decodePcx has had fault() check that bytesPerLine * 8 reaches width *
    // bits, with a width of at least 1.
    LineReader(const PcxHeader& h, ByteReader& in)
        : in(in), rle(h.encoding != 0), line(std::size_t(h.bytesPerLine) * h.planes)
    {
    }

    // Gives a line's planes one after the other, plane p from p * bytesPerLine on, or null when
    // the data runs out. Use the row before the next call, which overwrites it when the data is
    // encoded.
    const unsigned char* next()
    {
        if (!rle)
            return in.take(line.size());
        for (std::size_t at = 0; at < line.size();) {
            if (runLeft == 0) {
                const unsigned char c = in.u8();
                // Two high bits set mark a run and the low six give its length: C5 07 stands for
                // five bytes of 7. A value from C0 up can therefore only be stored as a run, if
                // need be of one: C1 C8 is a single C8.
                if ((c & 0xc0) == 0xc0) {
                    runLeft = c & 0x3f;
                    runValue = in.u8();
                } else {
                    runLeft = 1;
                    runValue = c;
                }
                if (!in.ok())
                    return nullptr;
                // Nothing is written yet, so a run of length 0 (the byte C0 and its value) just
                // leads to the next code being read.
                continue;
            }
            // With 10 bytes left in the line and a run of 15, 10 are written now and 5 stay in
            // runLeft for the next call.
            const std::size_t n = std::min<std::size_t>(runLeft, line.size() - at);
            std::memset(&line[at], runValue, n);
            at += n;
            runLeft -= n;
        }
        return line.data();
    }

private:
    ByteReader& in;
    bool rle;
    std::vector<unsigned char> line;
    std::size_t runLeft = 0;
    unsigned char runValue = 0;
};

wxString faultText(PcxHeader::Fault fault)
{
    switch (fault) {
    case PcxHeader::noMemory:
        return _("PCX: couldn't allocate memory");
    case PcxHeader::oldVersion:
        return _("PCX: version number too low");
    default:
        return _("PCX: image format unsupported");
    }
}

}   // namespace

// The order decides the report. The layout is judged before the size, so noMemory is given only
// for a layout that decodePcx knows, and readNeed can still pass on that picture's size.
PcxHeader::Fault PcxHeader::fault() const
{
    if (!complete || manufacturer != 10)
        return unsupported;
    // As the framework's reader: 8 and 24 bits only from version 5 on.
    if (eightBits(*this) && version < 5)
        return oldVersion;
    // Either way an index stays below 16, the number of colours the header's palette holds.
    const bool indexed = (planes == 1 && (bits == 1 || bits == 2 || bits == 4)) ||
                         (bits == 1 && planes >= 2 && planes <= 4);
    if (!eightBits(*this) && !indexed)
        return unsupported;
    if (crossed || !frameworkPictureFits(width, height))
        return noMemory;
    // Keeps pixel reads within their plane's line: 10 pixels of 4 bits need 40 bits, so
    // bytesPerLine must be at least 5.
    if (std::uint64_t(bytesPerLine) * 8 < width * bits)
        return unsupported;   // lines shorter than the picture
    return none;
}

PcxHeader readPcxHeader(ByteReader& in)
{
    PcxHeader h;
    h.manufacturer = in.u8();
    h.version = in.u8();
    h.encoding = in.u8();
    h.bits = in.u8();
    const unsigned xmin = in.le16(), ymin = in.le16(), xmax = in.le16(), ymax = in.le16();
    in.skip(4);   // resolution
    if (const unsigned char* p = in.take(sizeof h.palette))
        std::memcpy(h.palette, p, sizeof h.palette);
    in.skip(1);
    h.planes = in.u8();
    h.bytesPerLine = in.le16();
    // 68 bytes are behind by now, 4 + 8 + 4 + 48 + 1 + 1 + 2. Skipping the other 60 makes complete
    // stand for the full 128.
    in.skip(headerSize - 68);
    h.complete = in.ok();
    h.crossed = xmax < xmin || ymax < ymin;
    // The corners are inclusive: 0 to 639 is 640 pixels. The subtraction is unsigned, so crossed
    // corners would wrap to a huge size.
    h.width = h.crossed ? 0 : xmax - xmin + 1u;
    h.height = h.crossed ? 0 : ymax - ymin + 1u;
    return h;
}

PcxHeader::Fault decodePcx(const PcxHeader& h, ByteReader& in, wxImage& image)
{
    const PcxHeader::Fault fault = h.fault();
    if (fault != PcxHeader::none)
        return fault;
    // 256 colours after the marker 12 that ends the file.
    unsigned char palette[768];
    if (h.bits == 8 && h.planes == 1) {
        // In a file of 1000 bytes the palette's part starts at 231. A file under 769 bytes gets a
        // start beyond its end, for end.ok() to turn down.
        ByteReader end = in.part(in.size() >= paletteSize ? in.size() - paletteSize : in.size() + 1,
                                 paletteSize);
        if (end.u8() != 12 || !end.ok())
            return PcxHeader::unsupported;
        std::memcpy(palette, end.take(768), 768);
    } else {
        // Sets 48 of the 768 bytes. The others are not read: indexes in these layouts stay below
        // 16, and 24-bit pixels have no palette.
        std::memcpy(palette, h.palette, sizeof h.palette);
        // A bitmap is black and white, 1 white, whatever its header's
        // palette says (often nothing: zeros), as the format's own
        // description and most readers take it.
        if (h.bits == 1 && h.planes == 1) {
            std::memset(palette, 0, 3);
            std::memset(palette + 3, 255, 3);
        }
    }
    in.seek(headerSize);
    // Tested before Create, so that a short file claiming a great height costs no picture memory.
    if (h.leastFileSize() > in.size())
        return PcxHeader::unsupported;
    if (!image.Create(int(h.width), int(h.height), false))
        return PcxHeader::noMemory;
    LineReader lines(h, in);
    unsigned char* out = image.GetData();
    const std::size_t w = std::size_t(h.width), bpl = h.bytesPerLine;
    for (std::uint64_t y = 0; y < h.height; ++y) {
        const unsigned char* row = lines.next();
        if (!row) {
            image.Destroy();
            return PcxHeader::unsupported;
        }
        // With a bytesPerLine of 4, pixel 1 takes its red, green and blue from bytes 1, 5 and 9.
        if (h.bits == 8 && h.planes == 3) {
            for (std::size_t x = 0; x < w; ++x) {
                *out++ = row[x];
                *out++ = row[x + bpl];
                *out++ = row[x + 2 * bpl];
            }
            continue;
        }
        for (std::size_t x = 0; x < w; ++x) {
            unsigned index = 0;
            if (h.bits == 8) {
                index = row[x];
            } else if (h.bits == 1) {
                // Plane p gives bit p of the index: set in planes 0 and 2 only, a pixel has index
                // 5.
                for (unsigned p = 0; p < h.planes; ++p)
                    index |= unsigned((row[p * bpl + x / 8] >> (7 - x % 8)) & 1) << p;
            } else {
                const std::size_t bit = x * h.bits;
                // Pixels are packed from the top bits down. At 2 bits, pixel 5 starts at bit 10,
                // which is in byte 1, and is shifted right by 8 - 2 - 2 = 4.
                index = (row[bit / 8] >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
            }
            std::memcpy(out, palette + 3 * std::size_t(index), 3);
            out += 3;
        }
    }
    return PcxHeader::none;
}

PcxHandler::PcxHandler()
{
    standFor(wxPCXHandler());
}

bool PcxHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int)
{
    image->Destroy();
    std::vector<unsigned char> bytes;
    // Also what is reported when the stream can't be read whole within readerFileLimit.
    PcxHeader::Fault fault = PcxHeader::unsupported;
    if (readWholeStream(stream, bytes, readerFileLimit)) {
        ByteReader in(bytes.data(), bytes.size());
        const PcxHeader header = readPcxHeader(in);
        // fault() would refuse this too, but with the words for an unsupported format.
        if (header.manufacturer != 10) {
            if (verbose)
                wxLogError(_("PCX: this is not a PCX file."));
            return false;
        }
        fault = decodePcx(header, in, *image);
    }
    if (fault == PcxHeader::none)
        return true;
    image->Destroy();
    if (verbose)
        wxLogError("%s", faultText(fault));
    return false;
}

bool PcxHandler::SaveFile(wxImage* image, wxOutputStream& stream, bool verbose)
{
    wxPCXHandler framework;
    return framework.SaveFile(image, stream, verbose);
}

DecodeNeed PcxHandler::readNeed(const ByteSource& file, std::uint64_t length)
{
    const PcxHeader h = parseFileStart<PcxHeader>(file, length, headerSize, readPcxHeader);
    // noMemory goes on, so that a picture too large to make is still reported with its size.
    if (h.fault() != PcxHeader::none && h.fault() != PcxHeader::noMemory)
        return decodeNeed(0, 0, false, 0, length);
    if (h.fault() == PcxHeader::none && h.leastFileSize() > length)
        return shortFileNeed(h.width, h.height, length);
    return decodeNeed(h.width, h.height, false, std::uint64_t(h.bytesPerLine) * h.planes, length);
}

bool PcxHandler::DoCanRead(wxInputStream& stream)
{
    const int c = stream.GetC();
    return stream.LastRead() == 1 && c == 10;
}
