#include "picture/formats/bmp.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <wx/imagbmp.h>
#include <wx/log.h>
#include <wx/palette.h>
#include <wx/translation.h>


namespace {

constexpr std::uint32_t biRgb = 0, biRle8 = 1, biRle4 = 2, biBitfields = 3;

// The decoder's own state and the allocator's rounding, beside the picture.
constexpr std::uint64_t fixedNeed = std::uint64_t{1} << 20;
// The record of which colours an icon uses, to find one for its mask.
constexpr std::uint64_t colourSetBytes = (std::uint64_t{1} << 24) / 8;

// The largest file read whole: a 32767 x 32767 picture of 32 bits.
constexpr std::uint64_t largestFile = std::uint64_t{4} << 30;

struct Colour
{
    unsigned char r = 0, g = 0, b = 0;
};

// A channel of a pixel under its mask, spread over 0..255.
struct Channel
{
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;   // the largest value under the mask; 0: no bits

    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (!m)
            return;
        while (!(m & 1u)) {
            m >>= 1;
            ++shift;
        }
        int bits = 0;   // from the lowest set bit to the highest, as the framework counts them
        for (; m; m >>= 1)
            ++bits;
        max = (std::uint64_t{1} << bits) - 1;
    }

    unsigned char operator()(std::uint32_t pixel) const
    {
        if (!max)
            return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        return max == 255 ? static_cast<unsigned char>(v)
                          : static_cast<unsigned char>((v * 255 + max / 2) / max);
    }
};

std::uint64_t rowBytes(const DibHeader& h)
{
    return (std::uint64_t(h.width) * h.bpp + 31) / 32 * 4;
}

std::uint64_t maskRowBytes(const DibHeader& h)
{
    return (std::uint64_t(h.width) + 31) / 32 * 4;
}

// Bytes raw rows take: every row whole but the last, whose padding may be
// missing as the framework allows.
std::uint64_t rawBytes(std::uint64_t rows, std::uint64_t line, std::uint64_t used)
{
    return rows == 0 ? 0 : (rows - 1) * line + used;
}

// Runs the RLE codes of `data` over the picture, calling put(x, row, index)
// for each pixel they set (rows in the file's order). Rows are ended by an
// end of line, or by runs that fill them, as the framework takes them; a
// bare end of line is a blank row. Runs and moves past a row's end are cut
// there, moves past the last row end the picture. False when the data ends
// before the picture does; `data` is left after the last code read.
template <class Put>
bool runRle(const DibHeader& h, ByteReader& data, Put put)
{
    const std::uint64_t w = std::uint64_t(h.width);
    const bool four = h.compression == biRle4;
    std::uint64_t x = 0, y = 0;
    bool full = false;   // the row was filled: the next code but an end of line starts the next
    const auto wrap = [&] {
        if (full) {
            full = false;
            x = 0;
            ++y;
        }
        return y < h.rows;
    };
    const auto filled = [&] {
        if (x >= w) {
            x = w;
            full = true;
        }
        return !(full && y + 1 >= h.rows);   // the last row full: the picture is done
    };
    while (y < h.rows) {
        if (data.remaining() < 2)
            return false;
        const unsigned first = data.u8(), second = data.u8();
        if (first != 0) {   // a run of one value, or of two alternating
            if (!wrap())
                break;
            for (unsigned k = 0; k < first && x < w; ++k, ++x)
                put(x, y, four ? (k % 2 ? second & 0x0F : second >> 4) : second);
            if (!filled())
                break;
        } else if (second == 0) {   // end of line
            full = false;
            x = 0;
            ++y;
        } else if (second == 1) {   // end of the picture
            break;
        } else if (second == 2) {   // a move right and down
            if (data.remaining() < 2)
                return false;
            const unsigned dx = data.u8(), dy = data.u8();
            if (!wrap())
                break;
            x += dx;
            y += dy;
            if (y >= h.rows || !filled())
                break;
        } else {   // literal pixels, padded to 16 bits
            const unsigned count = second;
            const std::uint64_t bytes = four ? (count + 1) / 2 : count;
            const unsigned char* p = data.take(bytes + (bytes & 1));
            if (!p)
                return false;
            if (!wrap())
                break;
            for (unsigned k = 0; k < count && x < w; ++k, ++x)
                put(x, y, four ? (k % 2 ? p[k / 2] & 0x0F : p[k / 2] >> 4) : p[k]);
            if (!filled())
                break;
        }
    }
    return true;
}

// Where the pixel data of `data` ends, when it holds the whole picture.
bool scanPixels(const DibHeader& h, ByteReader data, std::uint64_t& end)
{
    if (h.compression == biRle8 || h.compression == biRle4) {
        // Encoders write each row's runs: a run or a move covers at most
        // 255 x 255 pixels in 4 bytes. A picture far larger than its codes
        // could be is a forged header, whose picture is not made.
        if (std::uint64_t(h.width) * h.rows / (255 * 255 / 4) > data.size())
            return false;
        if (!runRle(h, data, [](std::uint64_t, std::uint64_t, unsigned) {}))
            return false;
        end = data.pos();
        return true;
    }
    const std::uint64_t line = rowBytes(h);
    if (data.size() < rawBytes(h.rows, line, (std::uint64_t(h.width) * h.bpp + 7) / 8))
        return false;
    end = std::min<std::uint64_t>(line * h.rows, data.size());
    return true;
}

void report(bool verbose, const wxString& text)
{
    if (verbose)
        wxLogError("%s", text);
}

void decodeRaw(const DibHeader& h, ByteReader data, const Colour* palette, unsigned char* rgb,
               unsigned char* alpha, bool& anyAlpha)
{
    const std::uint64_t w = std::uint64_t(h.width);
    const std::uint64_t line = rowBytes(h);
    const unsigned char* const base = data.take(0);
    std::uint32_t masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
    if (h.compression != biBitfields) {
        if (h.bpp == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000;
            masks[1] = 0x00FF00;
            masks[2] = 0x0000FF;
        }
    }
    if (h.bpp == 16) {   // the bits of a 16-bit pixel
        masks[0] &= 0xFFFF;
        masks[1] &= 0xFFFF;
        masks[2] &= 0xFFFF;
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    const Channel opacity(h.compression == biBitfields ? h.masks[3] : 0xFF000000u);
    for (std::uint64_t y = 0; y < h.rows; ++y) {
        const unsigned char* row = base + y * line;
        const std::uint64_t lineAt = h.topDown ? y : h.rows - 1 - y;
        unsigned char* out = rgb + lineAt * w * 3;
        unsigned char* a = alpha ? alpha + lineAt * w : nullptr;
        switch (h.bpp) {
        case 1:
        case 4:
        case 8: {
            const unsigned bpp = h.bpp, mask = (1u << bpp) - 1;
            for (std::uint64_t x = 0; x < w; ++x, out += 3) {
                const std::uint64_t bit = x * bpp;
                const Colour& c = palette[(row[bit / 8] >> (8 - bpp - bit % 8)) & mask];
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
            }
            break;
        }
        case 24:
            for (std::uint64_t x = 0; x < w; ++x, out += 3, row += 3) {
                out[0] = row[2];
                out[1] = row[1];
                out[2] = row[0];
            }
            break;
        case 16:
            for (std::uint64_t x = 0; x < w; ++x, out += 3, row += 2) {
                const std::uint32_t v = std::uint32_t(row[0] | row[1] << 8);
                out[0] = red(v);
                out[1] = green(v);
                out[2] = blue(v);
            }
            break;
        default:   // 32
            for (std::uint64_t x = 0; x < w; ++x, out += 3, row += 4) {
                const std::uint32_t v = std::uint32_t(row[0]) | std::uint32_t(row[1]) << 8 |
                                        std::uint32_t(row[2]) << 16 | std::uint32_t(row[3]) << 24;
                out[0] = red(v);
                out[1] = green(v);
                out[2] = blue(v);
                if (a) {
                    a[x] = opacity(v);
                    anyAlpha = anyAlpha || a[x] != 0;
                }
            }
            break;
        }
    }
}

// An icon's mask made the picture's mask as the framework makes it: the
// first colour the picture does not use, counting up from (1, 0, 0) red
// first, given to every pixel whose mask bit is set.
void applyMask(const DibHeader& h, ByteReader mask, wxImage* image)
{
    const std::uint64_t w = std::uint64_t(h.width);
    const std::uint64_t pixels = w * h.rows;
    unsigned char* rgb = image->GetData();
    std::vector<std::uint64_t> used((std::uint64_t{1} << 24) / 64, 0);
    for (std::uint64_t i = 0; i < pixels; ++i) {
        const std::uint32_t key = std::uint32_t(rgb[3 * i]) << 16 | std::uint32_t(rgb[3 * i + 1]) << 8 |
                                  rgb[3 * i + 2];
        used[key / 64] |= std::uint64_t{1} << (key % 64);
    }
    unsigned r = 1, g = 0, b = 0;
    for (;;) {
        const std::uint32_t key = r << 16 | g << 8 | b;
        if (!(used[key / 64] & (std::uint64_t{1} << (key % 64))))
            break;
        if (++r >= 255) {
            r = 0;
            if (++g >= 255) {
                g = 0;
                if (++b >= 255) {
                    // The framework's reports, and the picture left without a mask.
                    wxLogError(_("No unused colour in image."));
                    wxLogError(_("No unused colour in image being masked."));
                    return;
                }
            }
        }
    }
    const std::uint64_t line = maskRowBytes(h);
    const unsigned char* const base = mask.take(0);
    for (std::uint64_t y = 0; y < h.rows; ++y) {
        const unsigned char* row = base + y * line;
        const std::uint64_t lineAt = h.topDown ? y : h.rows - 1 - y;
        unsigned char* out = rgb + lineAt * w * 3;
        for (std::uint64_t x = 0; x < w; ++x, out += 3) {
            if (row[x / 8] & (0x80 >> (x % 8))) {
                out[0] = static_cast<unsigned char>(r);
                out[1] = static_cast<unsigned char>(g);
                out[2] = static_cast<unsigned char>(b);
            }
        }
    }
    image->SetMaskColour(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                         static_cast<unsigned char>(b));
    image->SetMask(true);
}

}   // namespace

DibHeader parseDib(ByteReader r, bool icon, std::int64_t dataOffset)
{
    DibHeader h;
    h.headerSize = r.le32();
    if (!r.ok()) {
        h.fault = DibFault::cut;
        return h;
    }
    const std::uint32_t size = h.headerSize;
    // The versions of the header: the old 12-byte one, OS/2's 16 and 64,
    // Windows' 40, 52, 56, 108 and 124. The framework reads icons with any
    // header of 40 bytes or more as the 40-byte one and what follows.
    const bool known = icon ? size == 12 || size >= 40
                            : size == 12 || size == 16 || size == 40 || size == 52 ||
                                  size == 56 || size == 64 || size == 108 || size == 124;
    if (!known) {
        h.fault = DibFault::headerSize;
        return h;
    }
    const bool core = size == 12;
    std::int32_t height = 0;
    std::int32_t used = 0;
    if (core) {
        // Sizes of 16 bits, read signed as the framework reads them.
        h.width = std::int16_t(r.le16());
        height = std::int16_t(r.le16());
        r.le16();   // planes
        h.bpp = r.le16();
    } else {
        h.width = std::int32_t(r.le32());
        height = std::int32_t(r.le32());
        r.le16();   // planes
        h.bpp = r.le16();
        if (size >= 40) {
            h.compression = r.le32();
            r.le32();   // the size of the pixel data
            const std::int32_t xres = std::int32_t(r.le32());
            const std::int32_t yres = std::int32_t(r.le32());
            used = std::int32_t(r.le32());
            r.le32();   // important colours
            h.resolution = true;
            h.resolutionX = xres / 100;   // a metre's pixels, as centimetres
            h.resolutionY = yres / 100;
        }
    }
    if (!r.ok()) {
        h.fault = DibFault::cut;
        return h;
    }
    if (icon)
        height /= 2;   // the picture above its mask
    h.topDown = height < 0;
    h.rows = h.topDown ? std::uint32_t(-std::int64_t(height)) : std::uint32_t(height);

    if (h.width > 32767) {
        h.fault = DibFault::tooWide;
        return h;
    }
    // The framework refuses more rows bottom up; as many top down would
    // make pictures of gigabytes from a few bytes of RLE codes.
    if (h.rows > 32767) {
        h.fault = DibFault::tooTall;
        return h;
    }
    if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32) {
        h.fault = DibFault::depth;
        return h;
    }
    if (h.compression > biBitfields) {
        h.fault = DibFault::encoding;
        return h;
    }
    if ((h.compression == biRle4 && h.bpp != 4) || (h.compression == biRle8 && h.bpp != 8) ||
        (h.compression == biBitfields && h.bpp != 16 && h.bpp != 32)) {
        h.fault = DibFault::mismatch;
        return h;
    }
    h.colourCount = used;
    if (used < 0 || used > 256) {
        h.fault = DibFault::colourCount;
        return h;
    }

    std::uint64_t at = size;
    if (h.compression == biBitfields) {
        // The masks: after a header of less than 52 bytes, inside the
        // later ones, whose fourth (from 56 bytes on) is alpha's.
        ByteReader masks = r.part(size >= 52 ? 40 : size, size >= 56 ? 16 : 12);
        for (int i = 0; i < (size >= 56 ? 4 : 3); ++i)
            h.masks[i] = masks.le32();
        if (!masks.ok()) {
            h.fault = DibFault::cut;
            return h;
        }
        h.alphaMask = size >= 56 && h.masks[3] != 0;
        if (size < 52)
            at += 12;
    }
    h.paletteEntries = used != 0 ? std::uint32_t(used) : h.bpp < 16 ? 1u << h.bpp : 0;
    h.paletteAt = at;
    const std::uint64_t paletteEnd = at + std::uint64_t(h.paletteEntries) * (core ? 3 : 4);
    if (paletteEnd > r.size()) {
        h.fault = DibFault::cut;
        return h;
    }
    h.dataAt = icon || dataOffset < 0 ? paletteEnd : std::max<std::uint64_t>(paletteEnd, std::uint64_t(dataOffset));
    if (h.width <= 0 || h.rows == 0)
        h.fault = DibFault::noSize;
    return h;
}

wxString dibFaultReport(const DibHeader& h, bool icon)
{
    const wxString damaged = icon ? _("ICO: the picture's data is damaged.")
                                  : _("BMP: the picture's data is damaged.");
    switch (h.fault) {
    case DibFault::none:
        break;
    case DibFault::cut:
        return icon ? damaged : _("BMP: the file ends before its picture's data.");
    case DibFault::headerSize:
        return damaged;
    case DibFault::noSize:
        return icon ? damaged : _("BMP: the picture has no size.");
    case DibFault::tooWide:
        return _("DIB Header: Image width > 32767 pixels for file.");
    case DibFault::tooTall:
        return _("DIB Header: Image height > 32767 pixels for file.");
    case DibFault::depth:
        return _("DIB Header: Unknown bitdepth in file.");
    case DibFault::encoding:
        return _("DIB Header: Unknown encoding in file.");
    case DibFault::mismatch:
        return _("DIB Header: Encoding doesn't match bitdepth.");
    case DibFault::colourCount:
        return wxString::Format(_("BMP: header has biClrUsed=%d when biBitCount=%d."),
                                int(h.colourCount), int(h.bpp));
    }
    return damaged;
}

bool dibFitsImage(std::uint64_t width, std::uint64_t rows)
{
    // wxImage::Create computes width * height * 3 in an int.
    return width != 0 && rows != 0 && width <= std::uint64_t(INT_MAX) / 3 / rows;
}

std::uint64_t dibNeed(const DibHeader& h, bool icon)
{
    if (h.fault != DibFault::none)
        return fixedNeed;
    const std::uint64_t pixels = std::uint64_t(h.width) * h.rows;
    // The picture, its alpha (an icon's mask becomes alpha once decoded)
    // and, for an icon, the colours it uses, then which pixels are hidden
    // when the transparent ones are given their neighbours' colours.
    return pixels * 3 + (h.alpha() || icon ? pixels : 0) + (icon ? colourSetBytes + pixels / 8 : 0) +
           fixedNeed;
}

bool loadDib(const DibHeader& h, const ByteReader& dib, bool icon, wxImage* image, bool verbose)
{
    image->Destroy();
    ByteReader whole = dib;
    const unsigned char* const start = whole.take(whole.size());
    const std::uint64_t at = std::min<std::uint64_t>(h.dataAt, dib.size());
    std::uint64_t end = 0;
    const ByteReader data(start ? start + at : start, start ? std::size_t(dib.size() - at) : 0);
    if (!start || !scanPixels(h, data, end)) {
        report(verbose, _("Error in reading image DIB."));
        return false;
    }
    const std::uint64_t w = std::uint64_t(h.width);
    if (icon && data.size() - end < rawBytes(h.rows, maskRowBytes(h), (w + 7) / 8)) {
        report(verbose, _("ICO: Error in reading mask DIB."));
        return false;
    }
    if (!dibFitsImage(w, h.rows))
        throw std::bad_alloc();
    image->Create(h.width, int(h.rows), false);
    unsigned char* alpha = h.alpha() ? static_cast<unsigned char*>(std::malloc(w * h.rows)) : nullptr;
    if (!image->IsOk() || (h.alpha() && !alpha)) {
        std::free(alpha);
        image->Destroy();
        report(verbose, _("BMP: Couldn't allocate memory."));
        return false;
    }

    Colour palette[256];
    const std::uint32_t entries = std::min<std::uint32_t>(h.paletteEntries, 256);
    const unsigned entrySize = h.headerSize == 12 ? 3 : 4;
    ByteReader table = dib.part(h.paletteAt, std::uint64_t(entries) * entrySize);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const unsigned char* e = table.take(entrySize);
        palette[i].b = e[0];
        palette[i].g = e[1];
        palette[i].r = e[2];
    }

    unsigned char* rgb = image->GetData();
    bool anyAlpha = false;
    if (h.compression == biRle8 || h.compression == biRle4) {
        // What no code sets keeps the palette's first colour.
        const std::uint64_t pixels = w * h.rows;
        for (std::uint64_t i = 0; i < pixels; ++i) {
            rgb[3 * i] = palette[0].r;
            rgb[3 * i + 1] = palette[0].g;
            rgb[3 * i + 2] = palette[0].b;
        }
        ByteReader codes = data;
        runRle(h, codes, [&](std::uint64_t x, std::uint64_t y, unsigned index) {
            const std::uint64_t lineAt = h.topDown ? y : h.rows - 1 - y;
            unsigned char* out = rgb + (lineAt * w + x) * 3;
            out[0] = palette[index].r;
            out[1] = palette[index].g;
            out[2] = palette[index].b;
        });
    } else {
        decodeRaw(h, data, palette, rgb, alpha, anyAlpha);
    }
    image->SetMask(false);
    // A 32-bit picture whose alpha hides everything was never given alpha
    // (the framework's reading).
    if (anyAlpha)
        image->SetAlpha(alpha);
    else
        std::free(alpha);

#if wxUSE_PALETTE
    if (h.bpp < 16 && h.paletteEntries != 0) {
        std::vector<unsigned char> r(h.paletteEntries), g(h.paletteEntries), b(h.paletteEntries);
        for (std::uint32_t i = 0; i < h.paletteEntries; ++i) {
            const Colour& c = palette[std::min<std::uint32_t>(i, 255)];
            r[i] = c.r;
            g[i] = c.g;
            b[i] = c.b;
        }
        image->SetPalette(wxPalette(int(h.paletteEntries), r.data(), g.data(), b.data()));
    }
#endif

    if (icon)
        applyMask(h, data.part(end, data.size() - end), image);

    if (h.resolution) {
        image->SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_RESOLUTION_CM);
        image->SetOption(wxIMAGE_OPTION_RESOLUTIONX, h.resolutionX);
        image->SetOption(wxIMAGE_OPTION_RESOLUTIONY, h.resolutionY);
    }
    return true;
}

// ------------------------------------------------------------------ the handler

namespace {

// The file header: "BM", the file's size, 4 reserved bytes, where the
// pixels start; the DIB after it.
DibHeader parseBmp(const ByteReader& file)
{
    ByteReader head = file.part(0, 14);
    head.skip(10);
    const std::int64_t offset = std::int32_t(head.le32());
    if (!head.ok()) {
        DibHeader cut;
        cut.fault = DibFault::cut;
        return cut;
    }
    return parseDib(file.part(14, file.size() - 14), false, offset - 14);
}

}

BmpHandler::BmpHandler()
{
    // As the framework's BMP handler names itself, so that lookups by name,
    // extension or type find this one in its place.
    const wxBMPHandler framework;
    m_name = framework.GetName();
    m_extension = framework.GetExtension();
    m_altExtensions = framework.GetAltExtensions();
    m_type = framework.GetType();
    m_mime = framework.GetMimeType();
}

bool BmpHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int)
{
    std::vector<unsigned char> bytes;
    if (!readWholeStream(stream, bytes, largestFile)) {
        image->Destroy();
        report(verbose, _("BMP: the file ends before its picture's data."));
        return false;
    }
    const ByteReader file(bytes.data(), bytes.size());
    const DibHeader header = parseBmp(file);
    if (header.fault != DibFault::none) {
        image->Destroy();
        report(verbose, dibFaultReport(header, false));
        return false;
    }
    return loadDib(header, file.part(14, file.size() - 14), false, image, verbose);
}

bool BmpHandler::SaveFile(wxImage* image, wxOutputStream& stream, bool verbose)
{
    wxBMPHandler encoder;
    return encoder.SaveFile(image, stream, verbose);
}

DecodeNeed BmpHandler::readNeed(const ByteSource& file, std::uint64_t length)
{
    // The header, the masks and the largest palette.
    unsigned char head[14 + 124 + 16 + 256 * 4];
    const std::size_t got = file.read(0, head, std::size_t(std::min<std::uint64_t>(length, sizeof head)));
    const DibHeader header = parseBmp(ByteReader(head, got));
    DecodeNeed need;
    need.bytes = length + dibNeed(header, false);
    if (header.fault == DibFault::none) {
        need.width = std::uint32_t(header.width);
        need.height = header.rows;
    }
    return need;
}

bool BmpHandler::DoCanRead(wxInputStream& stream)
{
    // The framework's test: the first two bytes.
    unsigned char signature[2];
    stream.Read(signature, sizeof signature);
    return stream.LastRead() == sizeof signature && signature[0] == 'B' && signature[1] == 'M';
}
