#include "picture/size.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint64_t most = std::numeric_limits<uint64_t>::max();

uint64_t mulSat(uint64_t a, uint64_t b)
{
    return a != 0 && b > most / a ? most : a * b;
}

uint64_t addSat(uint64_t a, uint64_t b)
{
    return b > most - a ? most : a + b;
}

// The file's bytes as the parsers below ask for them: a few at a time, at
// offsets the header gives, any of which may lie past the end.
class Bytes
{
public:
    Bytes(const ReadAt& readAt, uint64_t size) : size(size), readAt(readAt) {}

    bool get(uint64_t offset, unsigned char* out, size_t n) const
    {
        return offset <= size && n <= size - offset && readAt(offset, out, n) == n;
    }
    bool u8(uint64_t offset, unsigned& v) const
    {
        unsigned char b;
        if (!get(offset, &b, 1))
            return false;
        v = b;
        return true;
    }
    bool le16(uint64_t offset, uint32_t& v) const
    {
        unsigned char b[2];
        if (!get(offset, b, 2))
            return false;
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8;
        return true;
    }
    bool be16(uint64_t offset, uint32_t& v) const
    {
        unsigned char b[2];
        if (!get(offset, b, 2))
            return false;
        v = uint32_t(b[0]) << 8 | uint32_t(b[1]);
        return true;
    }
    bool le32(uint64_t offset, uint32_t& v) const
    {
        unsigned char b[4];
        if (!get(offset, b, 4))
            return false;
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool be32(uint64_t offset, uint32_t& v) const
    {
        unsigned char b[4];
        if (!get(offset, b, 4))
            return false;
        v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
        return true;
    }
    bool starts(uint64_t offset, const char* magic) const
    {
        unsigned char b[16];
        const size_t n = std::strlen(magic);
        return n <= sizeof b && get(offset, b, n) && std::memcmp(b, magic, n) == 0;
    }

    const uint64_t size;

private:
    const ReadAt& readAt;
};

PictureSize sized(uint32_t w, uint32_t h)
{
    PictureSize s;
    if (w != 0 && h != 0) {
        s.width = w;
        s.height = h;
    }
    return s;
}

PictureSize bmpSize(const Bytes& f, uint64_t at)
{
    uint32_t header, w, h;
    if (!f.le32(at, header))
        return {};
    if (header == 12) {
        if (!f.le16(at + 4, w) || !f.le16(at + 6, h))
            return {};
        return sized(w, h);
    }
    if (header < 16 || !f.le32(at + 4, w) || !f.le32(at + 8, h))
        return {};
    // Both are signed; a negative height stands for rows stored top down.
    if (int32_t(w) <= 0)
        return {};
    const int64_t rows = int32_t(h);
    return sized(w, uint32_t(rows < 0 ? -rows : rows));
}

PictureSize pnmSize(const Bytes& f)
{
    unsigned c;
    if (!f.u8(0, c) || c != 'P' || !f.u8(1, c) || c < '1' || c > '6')
        return {};
    uint64_t pos = 2;
    uint32_t numbers[2];
    for (uint32_t& n : numbers) {
        // White space and comments, then decimal digits.
        for (;;) {
            if (!f.u8(pos, c) || pos > 4096)
                return {};
            if (c == '#') {
                while (f.u8(pos, c) && c != '\n' && c != '\r')
                    if (++pos > 4096)
                        return {};
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++pos;
            } else {
                break;
            }
        }
        uint64_t value = 0;
        int digits = 0;
        while (f.u8(pos, c) && c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (++digits > 10 || value > 0xFFFFFFFFu)
                return {};
            ++pos;
        }
        if (digits == 0)
            return {};
        n = uint32_t(value);
    }
    return sized(numbers[0], numbers[1]);
}

PictureSize tgaSize(const Bytes& f)
{
    uint32_t w, h;
    if (!f.le16(12, w) || !f.le16(14, h))
        return {};
    return sized(w, h);
}

PictureSize pcxSize(const Bytes& f)
{
    unsigned maker;
    uint32_t x0, y0, x1, y1;
    if (!f.u8(0, maker) || maker != 0x0A || !f.le16(4, x0) || !f.le16(6, y0) ||
        !f.le16(8, x1) || !f.le16(10, y1) || x1 < x0 || y1 < y0)
        return {};
    return sized(x1 - x0 + 1, y1 - y0 + 1);
}

// Icons and cursors: the largest of the pictures in the file, whichever the
// decoder picks; each is a BMP without its file header, or a PNG.
PictureSize iconSize(const Bytes& f)
{
    uint32_t reserved, type, count;
    if (!f.le16(0, reserved) || reserved != 0 || !f.le16(2, type) || (type != 1 && type != 2) ||
        !f.le16(4, count))
        return {};
    PictureSize largest;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset;
        if (!f.le32(6 + uint64_t(i) * 16 + 12, offset))
            return {};
        PictureSize s;
        if (f.starts(offset, "\x89PNG\r\n\x1a\n")) {
            uint32_t w, h;
            if (f.be32(offset + 16, w) && f.be32(offset + 20, h))
                s = sized(w, h);
        } else {
            s = bmpSize(f, offset);
            s.height = (s.height + 1) / 2;   // the colours above the mask
        }
        if (!s.known())
            return {};
        if (uint64_t(s.width) * s.height > uint64_t(largest.width) * largest.height)
            largest = s;
    }
    return largest;
}

}

PictureSize readPictureSize(wxBitmapType type, const ReadAt& readAt, uint64_t fileSize)
{
    const Bytes f(readAt, fileSize);
    switch (type) {
    case wxBITMAP_TYPE_BMP: return f.starts(0, "BM") ? bmpSize(f, 14) : PictureSize();
    case wxBITMAP_TYPE_PNM: return pnmSize(f);
    case wxBITMAP_TYPE_TGA: return tgaSize(f);
    case wxBITMAP_TYPE_PCX: return pcxSize(f);
    case wxBITMAP_TYPE_ICO:
    case wxBITMAP_TYPE_CUR: return iconSize(f);
    default: return {};
    }
}

PictureSize readPictureSize(wxBitmapType type, const unsigned char* bytes, size_t size)
{
    const ReadAt inMemory = [bytes, size](uint64_t offset, unsigned char* out, size_t n) {
        if (offset >= size)
            return size_t(0);
        n = std::min<size_t>(n, size - size_t(offset));
        std::memcpy(out, bytes + offset, n);
        return n;
    };
    return readPictureSize(type, inMemory, size);
}

uint64_t pictureNeed(wxBitmapType type, const PictureSize& size, uint64_t fileSize)
{
    // The decoder's state, the libraries' tables and the allocator's
    // rounding, per picture.
    constexpr uint64_t fixed = uint64_t{1} << 20;
    if (!size.known()) {
        // Formats read here without their size (XPM, ANI) hold at least one
        // bit of file per pixel (a monochrome icon): 8 pixels of 4 bytes a
        // byte is the most they can unfold to.
        return addSat(mulSat(fileSize, 32), fixed);
    }
    const uint64_t w = size.width, h = size.height;
    const uint64_t pixels = mulSat(w, h);
    const uint64_t rgb = mulSat(pixels, 3);
    const uint64_t alpha = pixels;
    // After decoding, the correction of orientation or colour may make one
    // more copy; the decoder's buffers are gone by then, so the peak is the
    // larger of the two.
    const uint64_t correction = mulSat(pixels, 4);
    uint64_t image = rgb, transient = 0;
    switch (type) {
    case wxBITMAP_TYPE_TGA:
        // The whole picture's pixels, up to 4 bytes each, before conversion.
        image = addSat(rgb, alpha);
        transient = mulSat(pixels, 4);
        break;
    case wxBITMAP_TYPE_BMP:
    case wxBITMAP_TYPE_ICO:
    case wxBITMAP_TYPE_CUR:
        image = addSat(rgb, alpha);
        transient = mulSat(w, 4);
        break;
    default:
        transient = mulSat(w, 4);
        break;
    }
    return addSat(addSat(image, std::max(transient, correction)), fixed);
}
