#include "picture/metadata/orientation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "picture/reduce/rows.h"

namespace {

template <int N>
void swapPixels(unsigned char* a, unsigned char* b)
{
    for (int i = 0; i < N; ++i)
        std::swap(a[i], b[i]);
}

// About a megapixel of rows for each thread.
std::size_t rowsPerThread(int w)
{
    return std::max<std::size_t>(1, (std::size_t{1} << 20) / std::size_t(std::max(1, w)));
}

// Mirrors each row in place.
template <int N>
void mirrorRows(unsigned char* data, int w, int h)
{
    parallelRows(std::size_t(h), rowsPerThread(w), [&](std::size_t first, std::size_t last) {
        for (std::size_t y = first; y < last; ++y) {
            unsigned char* row = data + y * std::size_t(w) * N;
            for (int l = 0, r = w - 1; l < r; ++l, --r)
                swapPixels<N>(row + std::size_t(l) * N, row + std::size_t(r) * N);
        }
    });
}

// Swaps rows top to bottom in place.
void mirrorColumns(unsigned char* data, int w, int h, int n)
{
    const std::size_t stride = std::size_t(w) * n;
    parallelRows(std::size_t(h / 2), rowsPerThread(w) / 2, [&](std::size_t first, std::size_t last) {
        unsigned char buffer[4096];
        for (std::size_t t = first; t < last; ++t) {
            unsigned char* top = data + t * stride;
            unsigned char* bottom = data + (std::size_t(h) - 1 - t) * stride;
            for (std::size_t at = 0; at < stride; at += sizeof buffer) {
                const std::size_t len = std::min(sizeof buffer, stride - at);
                std::memcpy(buffer, top + at, len);
                std::memcpy(top + at, bottom + at, len);
                std::memcpy(bottom + at, buffer, len);
            }
        }
    });
}

// The rows [rowBegin, rowEnd) of transposeInto's result.
template <int N>
void transposeTiles(const unsigned char* src, unsigned char* dst, int w, int h, bool flipX,
                    bool flipY, int rowBegin, int rowEnd)
{
    constexpr int tile = 32;
    const int dw = h;
    const std::size_t srcStride = std::size_t(w) * N;
    for (int ty = rowBegin; ty < rowEnd; ty += tile) {
        const int yEnd = std::min(rowEnd, ty + tile);
        for (int tx = 0; tx < dw; tx += tile) {
            const int xEnd = std::min(dw, tx + tile);
            for (int y = ty; y < yEnd; ++y) {
                const int sx = flipX ? w - 1 - y : y;
                unsigned char* out = dst + (std::size_t(y) * dw + tx) * N;
                const unsigned char* in = src + std::size_t(sx) * N;
                if (flipY) {
                    for (int x = tx; x < xEnd; ++x, out += N)
                        std::memcpy(out, in + std::size_t(h - 1 - x) * srcStride, N);
                } else {
                    for (int x = tx; x < xEnd; ++x, out += N)
                        std::memcpy(out, in + std::size_t(x) * srcStride, N);
                }
            }
        }
    }
}

// Writes the w x h picture `src` into `dst` (h x w) with its rows and
// columns exchanged: dst(x', y') = src(sx, sy), sx = y' or w-1-y',
// sy = x' or h-1-x'. Done in tiles that fit the first-level cache, so that
// neither side is walked across its rows.
template <int N>
void transposeInto(const unsigned char* src, unsigned char* dst, int w, int h, bool flipX,
                   bool flipY)
{
    constexpr int tile = 32;
    const int dw = h, dh = w;
    const std::size_t tiles = std::size_t(dh + tile - 1) / tile;
    // Bands of whole tile rows: about a megapixel each.
    parallelRows(tiles, std::max<std::size_t>(1, rowsPerThread(dw) / tile),
                 [&](std::size_t first, std::size_t last) {
                     transposeTiles<N>(src, dst, w, h, flipX, flipY, int(first) * tile,
                                       std::min(dh, int(last) * tile));
                 });
}

}  // namespace

int tiffResidualOrientation(int orientation)
{
    // Tagged 5 comes out as stored (transpose left), 6 mirrored (transverse
    // left), 7 turned half (transpose left), 8 flipped (transverse left).
    switch (orientation) {
    case 5: return 5;
    case 6: return 7;
    case 7: return 5;
    case 8: return 7;
    default: return 1;
    }
}

void applyOrientation(wxImage& image, int orientation)
{
    if (!image.IsOk() || orientation < 2 || orientation > 8)
        return;
    const int w = image.GetWidth(), h = image.GetHeight();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    switch (orientation) {
    case 2:
        mirrorRows<3>(rgb, w, h);
        if (alpha)
            mirrorRows<1>(alpha, w, h);
        return;
    case 4:
        mirrorColumns(rgb, w, h, 3);
        if (alpha)
            mirrorColumns(alpha, w, h, 1);
        return;
    case 3:
        // A half turn is both mirrors.
        mirrorRows<3>(rgb, w, h);
        mirrorColumns(rgb, w, h, 3);
        if (alpha) {
            mirrorRows<1>(alpha, w, h);
            mirrorColumns(alpha, w, h, 1);
        }
        return;
    default:
        break;
    }

    const bool flipX = orientation == 7 || orientation == 8;
    const bool flipY = orientation == 6 || orientation == 7;
    const std::size_t pixels = std::size_t(w) * h;
    auto* turned = static_cast<unsigned char*>(std::malloc(pixels * 3));
    if (!turned)
        return;   // shown as stored rather than not at all
    transposeInto<3>(rgb, turned, w, h, flipX, flipY);
    unsigned char* turnedAlpha = nullptr;
    if (alpha) {
        turnedAlpha = static_cast<unsigned char*>(std::malloc(pixels));
        if (!turnedAlpha) {
            std::free(turned);
            return;
        }
        transposeInto<1>(alpha, turnedAlpha, w, h, flipX, flipY);
    }
    image.SetData(turned, h, w);   // frees the stored pixels and alpha
    if (turnedAlpha)
        image.SetAlpha(turnedAlpha);
}

int orientationOfTurn(int quarters, int mirrorMode)
{
    // By the number of quarter turns anticlockwise: unmirrored, then with
    // left and right swapped, then with top and bottom swapped afterwards.
    static const int table[3][4] = {{1, 8, 3, 6}, {2, 7, 4, 5}, {4, 5, 2, 7}};
    const int row = mirrorMode == 1 ? 1 : mirrorMode == 0 ? 2 : 0;
    return table[row][((quarters % 4) + 4) % 4];
}
