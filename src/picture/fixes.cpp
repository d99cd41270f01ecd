/*
 * Repairs decoded pixels in place, working from what the file's header declares. fixBmp rereads
 * the BMP header and either remaps 16-bit colours through tables or rebuilds a missing alpha
 * channel from the raw 32-bit rows; when a check or read fails it leaves the image as it was.
 * unpremultiply needs only the image itself.
 */
#include "picture/fixes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>


namespace {

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Each pass clears the lowest set bit, so 0xF800 takes five passes and gives 5.
int bitCount(std::uint32_t mask)
{
    int n = 0;
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

// The shift that brings a masked field down to bit 0: 24 for 0xFF000000. A zero mask gives 0
// rather than looping forever.
int lowestBit(std::uint32_t mask)
{
    int n = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// The decoder's value for a field of `bits` bits is the field shifted left
// to fill 8 bits; the table spreads it over 0..255 instead.
void spreadTable(int bits, unsigned char table[256])
{
    // Starts as the identity, which stands for widths of 0 or of 8 and more.
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<unsigned char>(v);
    if (bits <= 0 || bits >= 8)
        return;
    // For 5 bits max is 31: a decoded 248 is field 31 and becomes 255, while 128 is field 16 and
    // becomes (4080 + 15) / 31 = 132.
    const int max = (1 << bits) - 1;
    for (int v = 0; v < 256; ++v) {
        const int field = v >> (8 - bits);
        table[v] = static_cast<unsigned char>((field * 255 + max / 2) / max);
    }
}

constexpr std::uint32_t biRgb = 0, biBitfields = 3, biAlphaBitfields = 6;

}  // namespace

void fixBmp(wxImage& image, const ByteSource& file)
{
    unsigned char h[14 + 56] = {};
    const std::size_t got = file.read(0, h, sizeof h);
    if (!image.IsOk() || got < 14 + 40 || h[0] != 'B' || h[1] != 'M')
        return;
    const std::uint32_t dataOffset = le32(h + 10), headerSize = le32(h + 14);
    const int width = int(le32(h + 18)), height = int(le32(h + 22));
    const int bpp = h[28] | h[29] << 8;
    const std::uint32_t compression = le32(h + 30);
    const int rows = height < 0 ? -height : height;
    // A header that disagrees with the decoded size cannot be used to index the pixels. Negative
    // height marks rows stored top to bottom, hence the absolute value.
    if (width != image.GetWidth() || rows != image.GetHeight())
        return;

    // The masks: in the header from V2 on, after a 40-byte header for bit fields.
    std::uint32_t masks[4] = {0, 0, 0, 0};
    const bool bitfields = compression == biBitfields || compression == biAlphaBitfields;
    if (bitfields && got >= 14 + 40 + 12) {
        for (int i = 0; i < 3; ++i)
            masks[i] = le32(h + 54 + 4 * std::size_t(i));
        // A 40-byte header is followed by three colour masks only as far as this code reads, so
        // the alpha mask is taken just from headers of 56 bytes or more.
        if (headerSize >= 56 && got >= 14 + 56)
            masks[3] = le32(h + 66);
    }

    if (bpp == 16 && (compression == biRgb || bitfields)) {
        int bits[3] = {5, 5, 5};
        if (bitfields)
            for (int i = 0; i < 3; ++i)
                bits[i] = bitCount(masks[i]);
        unsigned char table[3][256];
        for (int c = 0; c < 3; ++c)
            spreadTable(bits[c], table[c]);
        unsigned char* p = image.GetData();
        const std::size_t n = std::size_t(width) * rows;
        for (std::size_t i = 0; i < n; ++i, p += 3)
            for (int c = 0; c < 3; ++c)
                p[c] = table[c][p[c]];
        return;
    }

    // A 32-bit picture with an alpha mask that the decoder drew opaque.
    if (bpp == 32 && bitfields && masks[3] != 0 && !image.HasAlpha()) {
        const std::size_t pixels = std::size_t(width) * rows;
        // Allocated with malloc because wxImage takes ownership in SetAlpha and releases it with
        // free; every earlier exit must free it here.
        auto* alpha = static_cast<unsigned char*>(std::malloc(pixels));
        if (!alpha)
            return;
        const int shift = lowestBit(masks[3]), bits = bitCount(masks[3]);
        // Shifting a 32-bit value by 32 is undefined, so a full mask gets its maximum directly.
        const std::uint32_t max = bits >= 32 ? 0xffffffffu : (1u << bits) - 1;
        // Rows of 4-byte pixels already end on the 4-byte boundary BMP requires, so no padding is
        // added.
        std::vector<unsigned char> row(std::size_t(width) * 4);
        bool anyVisible = false;
        for (int r = 0; r < rows; ++r) {
            if (file.read(dataOffset + std::uint64_t(r) * row.size(), row.data(), row.size()) !=
                row.size()) {
                std::free(alpha);
                return;
            }
            const int line = height < 0 ? r : rows - 1 - r;
            unsigned char* out = alpha + std::size_t(line) * width;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t field = (le32(&row[4 * std::size_t(x)]) & masks[3]) >> shift;
                // Scales with rounding: a 2-bit field of 2 gives (510 + 1) / 3 = 170.
                out[x] = static_cast<unsigned char>(bits == 8 ? field : (field * 255 + max / 2) / max);
                anyVisible = anyVisible || out[x] != 0;
            }
        }
        // As the decoder itself does for 32-bit pictures: an alpha channel
        // that hides everything is taken for one that was never written.
        if (!anyVisible) {
            std::free(alpha);
            return;
        }
        image.SetAlpha(alpha);
    }
}

void unpremultiply(wxImage& image)
{
    if (!image.IsOk() || !image.HasAlpha())
        return;
    unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    const std::size_t pixels = std::size_t(image.GetWidth()) * image.GetHeight();
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned a = alpha[i];
        // Opaque pixels would not change, and zero alpha would divide by zero.
        if (a == 255 || a == 0)
            continue;
        for (int c = 0; c < 3; ++c) {
            // A stored 64 at alpha 128 returns to 128. A colour larger than its alpha would pass
            // 255, so it is clamped: 200 at alpha 100 gives 510, then 255.
            const unsigned v = (rgb[3 * i + c] * 255u + a / 2) / a;
            rgb[3 * i + c] = static_cast<unsigned char>(v > 255 ? 255 : v);
        }
    }
}
