/*
 * Turns the bytes of a TGA file into a wxImage. A load reads the whole stream into memory, parses
 * the header and hands both to decodeTga, which refuses what fault() rejects, reads the palette
 * and passes the pixels in file order to a PixelWriter. The decoder and the estimate in readNeed
 * share the header's fault(), alpha() and leastFileSize(), so that they judge a file alike: a
 * change to one of these changes both.
 */
#include "picture/formats/tga.h"

#include <cstring>
#include <vector>

#include <wx/imagtga.h>
#include <wx/log.h>
#include <wx/palette.h>

#include "picture/formats/headerpass.h"

namespace {

constexpr unsigned headerSize = 18;

// The colour of a 15- or 16-bit pixel, 5 bits a channel widened as the
// framework widens them.
void rgb555(const unsigned char* p, unsigned char* out)
{
    // The bits are xRRRRRGG in p[1] and GGGBBBBB in p[0]. Each channel is moved to the top five
    // bits, then its top three are repeated in the low three: 31 becomes 0xf8 | 0x07 = 255, and 16
    // becomes 0x80 | 0x04 = 132.
    unsigned char v = static_cast<unsigned char>((p[1] & 0x7c) << 1);
    out[0] = static_cast<unsigned char>(v | v >> 5);
    v = static_cast<unsigned char>(((p[1] & 0x03) << 6) | ((p[0] & 0xe0) >> 2));
    out[1] = static_cast<unsigned char>(v | v >> 5);
    v = static_cast<unsigned char>((p[0] & 0x1f) << 3);
    out[2] = static_cast<unsigned char>(v | v >> 5);
}

// The framework's 16-bit alpha: its attribute bit set means transparent.
unsigned char alpha16(const unsigned char* p)
{
    return (p[1] & 0x80) ? 0 : 255;
}

struct Palette
{
    std::vector<unsigned char> rgba;   // four bytes an entry
    std::size_t size() const { return rgba.size() / 4; }
};

bool readPalette(const TgaHeader& h, ByteReader& in, Palette& palette)
{
    // 15 / 8 would give one byte, hence its own case. fault() has already limited the depth to 15,
    // 16, 24 or 32.
    const unsigned entry = h.paletteBits == 15 ? 2 : h.paletteBits / 8;
    const unsigned char* p = in.take(std::uint64_t(h.paletteLength) * entry);
    if (!p)
        return false;
    palette.rgba.assign(std::size_t(h.paletteLength) * 4, 255);
    for (unsigned i = 0; i < h.paletteLength; ++i, p += entry) {
        unsigned char* out = &palette.rgba[std::size_t(i) * 4];
        switch (h.paletteBits) {
        case 15:
            rgb555(p, out);
            break;
        case 16:
            rgb555(p, out);
            out[3] = alpha16(p);
            break;
        case 24:
            out[0] = p[2], out[1] = p[1], out[2] = p[0];
            break;
        default:
            out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3];
            break;
        }
    }
    return true;
}

// Writes each pixel of the file, in the file's order, to its place in the
// picture.
class PixelWriter
{
public:
    // Takes the picture's pointers once, so the picture must be created and given its alpha first.
    // The header and palette are held by reference and must outlive the writer.
    PixelWriter(const TgaHeader& h, const Palette& palette, wxImage& image)
        : h(h), palette(palette), rgb(image.GetData()), alpha(image.GetAlpha())
    {
    }

    void put(std::size_t index, const unsigned char* p)
    {
        const std::size_t w = h.width;
        const std::size_t row = index / w, column = index % w;
        // Rows stored from the bottom are turned over: in a picture 4 wide and 3 high, index 1 is
        // row 0, column 1, and goes to (3 - 1 - 0) * 4 + 1 = 9.
        const std::size_t at = (h.topDown ? row : h.height - 1 - row) * w + column;
        unsigned char* out = rgb + 3 * at;
        // Alpha is there whenever these pixels carry it (the header was
        // checked for that); written only where it is, all the same.
        unsigned char none = 0;
        unsigned char* a = alpha ? alpha + at : &none;
        switch (h.imageType & 7) {
        case 1: {
            // An index past the palette keeps the colour of the pixel
            // before it, and no alpha, as in the framework's reader.
            const unsigned i = p[0];
            // A file without a palette has size 0 here, so no index is known and the picture stays
            // black, the first value of `last`.
            const bool known = i < palette.size();
            if (known)
                std::memcpy(last, &palette.rgba[std::size_t(i) * 4], 3);
            std::memcpy(out, last, 3);
            if (h.bpp == 16)
                *a = alpha16(p);
            else
                *a = known ? palette.rgba[std::size_t(i) * 4 + 3] : 0;
            break;
        }
        case 2:
            if (h.bpp == 16) {
                rgb555(p, out);
                *a = alpha16(p);
            } else {
                out[0] = p[2], out[1] = p[1], out[2] = p[0];
                if (h.bpp == 32)
                    *a = p[3];
            }
            break;
        default:
            out[0] = out[1] = out[2] = p[0];
            if (h.bpp == 16)
                *a = p[1];
            break;
        }
    }

private:
    const TgaHeader& h;
    const Palette& palette;
    unsigned char* rgb;
    unsigned char* alpha;
    // Carried from one pixel to the next, so put() must be called in file order.
    unsigned char last[3] = {0, 0, 0};
};

wxString faultText(TgaHeader::Fault fault)
{
    switch (fault) {
    case TgaHeader::noMemory:
        return wxS("TGA: couldn't allocate memory.");
    case TgaHeader::unreadable:
        return wxS("TGA: couldn't read image data.");
    default:
        return wxS("TGA: image format unsupported.");
    }
}

}   // namespace

bool TgaHeader::claimed() const
{
    // Looser than fault(): type 4, for one, is claimed here and then refused as unsupported, while
    // an unclaimed file is reported as no TGA at all.
    return complete && (colourMapType == 0 || colourMapType == 1) && imageType != 0 &&
           imageType != 32 && imageType != 33 && (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32);
}

TgaHeader::Fault TgaHeader::fault() const
{
    if (!claimed())
        return unsupported;
    // Tested before the palette and type, so an oversized file gives noMemory even when its type
    // is unsupported too. readNeed still uses the dimensions for that fault.
    if (!frameworkPictureFits(width, height))
        return noMemory;
    if (mapped() && paletteBits != 15 && paletteBits != 16 && paletteBits != 24 && paletteBits != 32)
        return unsupported;
    const unsigned kind = imageType & 7;
    // Type 10 is 2 + 8 and passes; type 18 also has kind 2, but is neither 2 nor 10, and is
    // refused.
    if ((imageType != kind && imageType != kind + 8) || kind < 1 || kind > 3)
        return unsupported;
    const bool depth = (kind == 1 && (bpp == 8 || bpp == 16)) ||
                       (kind == 2 && (bpp == 16 || bpp == 24 || bpp == 32)) ||
                       (kind == 3 && (bpp == 8 || bpp == 16));
    // The framework's reader writes alpha where the header gives none, and
    // gives alpha it never writes; it reads indices of an unmapped file
    // from a palette it never made. Such files are refused.
    const bool writesAlpha = bpp == 16 || (kind == 2 && bpp == 32) || (kind == 1 && alpha());
    // For example, 24-bit colour pixels with a 32-bit palette: alpha() is true from the palette,
    // yet the pixels write none. decodeTga relies on this refusal, or the alpha it adds would be
    // left unset.
    if (!depth || writesAlpha != alpha() || (kind == 1 && !mapped() && paletteLength != 0) ||
        (mapped() && paletteStart != 0))
        return unsupported;
    return none;
}

std::uint64_t TgaHeader::leastFileSize() const
{
    const std::uint64_t entry = paletteBits == 15 ? 2 : paletteBits / 8;
    // Counted in 64 bits, since 65535 x 65535 pixels of 4 bytes exceed 32. A raw 100 x 50 picture
    // at 24 bits, without id or palette, needs 18 + 15000 = 15018 bytes.
    const std::uint64_t pixels = std::uint64_t(width) * height;
    return headerSize + idLength + (mapped() ? paletteLength * entry : 0) +
           (imageType >= 9 ? pixels / 128 : pixels * (bpp / 8));
}

TgaHeader readTgaHeader(ByteReader& in)
{
    TgaHeader h;
    h.idLength = in.u8();
    h.colourMapType = in.u8();
    h.imageType = in.u8();
    h.paletteStart = in.le16();
    h.paletteLength = in.le16();
    h.paletteBits = in.u8();
    in.skip(4);   // the origin on the screen: not part of the picture
    h.width = in.le16();
    h.height = in.le16();
    h.bpp = in.u8();
    h.topDown = (in.u8() & 0x20) != 0;
    h.complete = in.ok();
    return h;
}

TgaHeader::Fault decodeTga(const TgaHeader& h, ByteReader& in, wxImage& image)
{
    const TgaHeader::Fault fault = h.fault();
    if (fault != TgaHeader::none)
        return fault;
    if (!in.seek(headerSize + h.idLength))
        return TgaHeader::unreadable;
    Palette palette;
    if (h.mapped() && !readPalette(h, in, palette))
        return TgaHeader::unreadable;

    const std::size_t pixelSize = h.bpp / 8;
    const std::size_t pixels = std::size_t(h.width) * h.height;
    const bool rle = h.imageType >= 9;
    // A file far too short for its size is known before its picture is
    // made.
    if (h.leastFileSize() > in.size())
        return TgaHeader::unreadable;
    // Not cleared, as each pixel is written below or the picture is destroyed.
    if (!image.Create(int(h.width), int(h.height), false))
        return TgaHeader::noMemory;
    if (h.alpha())
        image.SetAlpha();
    PixelWriter writer(h, palette, image);
    if (!rle) {
        // Not tested for null: leastFileSize() counted the header, id, palette and these raw
        // pixels, and the file is at least that long.
        const unsigned char* p = in.take(pixels * pixelSize);
        for (std::size_t i = 0; i < pixels; ++i, p += pixelSize)
            writer.put(i, p);
    } else {
        for (std::size_t i = 0; i < pixels;) {
            const unsigned packet = in.u8();
            // The low seven bits hold the count less one, the top bit marks a run: 0x83 is one
            // stored pixel written 4 times, 0x03 is 4 stored pixels. A packet may cross rows,
            // since put() finds the row from the index.
            const std::size_t count = (packet & 0x7f) + 1u;
            // A packet past the picture's end is an error, as in the
            // framework's reader.
            if (!in.ok() || count > pixels - i) {
                image.Destroy();
                return TgaHeader::unreadable;
            }
            const unsigned char* p = in.take((packet & 0x80) ? pixelSize : pixelSize * count);
            if (!p) {
                image.Destroy();
                return TgaHeader::unreadable;
            }
            for (std::size_t k = 0; k < count; ++k, ++i)
                writer.put(i, (packet & 0x80) ? p : p + k * pixelSize);
        }
    }
    if (h.mapped()) {
        std::vector<unsigned char> r(palette.size()), g(palette.size()), b(palette.size());
        for (std::size_t i = 0; i < palette.size(); ++i) {
            r[i] = palette.rgba[4 * i];
            g[i] = palette.rgba[4 * i + 1];
            b[i] = palette.rgba[4 * i + 2];
        }
        image.SetPalette(wxPalette(int(palette.size()), r.data(), g.data(), b.data()));
    }
    return TgaHeader::none;
}

TgaHandler::TgaHandler()
{
    standFor(wxTGAHandler());
}

bool TgaHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int)
{
    image->Destroy();
    std::vector<unsigned char> bytes;
    TgaHeader::Fault fault = TgaHeader::unreadable;
    if (readWholeStream(stream, bytes, readerFileLimit)) {
        ByteReader in(bytes.data(), bytes.size());
        const TgaHeader header = readTgaHeader(in);
        if (!header.claimed()) {
            if (verbose)
                wxLogError(wxS("TGA: this is not a TGA file."));
            return false;
        }
        fault = decodeTga(header, in, *image);
    }
    if (fault == TgaHeader::none)
        return true;
    image->Destroy();
    if (verbose)
        wxLogError("%s", faultText(fault));
    return false;
}

bool TgaHandler::SaveFile(wxImage* image, wxOutputStream& stream, bool verbose)
{
    wxTGAHandler framework;
    return framework.SaveFile(image, stream, verbose);
}

DecodeNeed TgaHandler::readNeed(const ByteSource& file, std::uint64_t length)
{
    const TgaHeader h = parseFileStart<TgaHeader>(file, length, headerSize, readTgaHeader);
    // A file the decoder will refuse counts as 0 by 0. noMemory is let through, so that an
    // oversized picture's need is worked out from its real dimensions.
    if (h.fault() != TgaHeader::none && h.fault() != TgaHeader::noMemory)
        return decodeNeed(0, 0, false, 0, length);
    if (h.fault() == TgaHeader::none && h.leastFileSize() > length)
        return shortFileNeed(h.width, h.height, length);
    return decodeNeed(h.width, h.height, h.alpha(), 0, length);
}

bool TgaHandler::DoCanRead(wxInputStream& stream)
{
    unsigned char bytes[headerSize];
    // The reader gets only the bytes that arrived: a stream shorter than the header leaves it
    // incomplete, and so unclaimed.
    stream.Read(bytes, sizeof bytes);
    ByteReader in(bytes, stream.LastRead());
    return readTgaHeader(in).claimed();
}
