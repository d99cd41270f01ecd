/*
 * Makes the pixels of one rectangle of a zoomed picture without building the whole zoomed picture.
 * zoomedPart() cuts the rectangle to the zoomed area, then chooses between a plain copy, a box
 * reduction and blocks. For blocks, nearest() works out the source columns and rows once, and
 * enlargedPart() copies through those two tables.
 */
#include "zoom/zoomedpart.h"

#include <cstdint>
#include <vector>

#include "picture/reduce/reduce.h"

namespace {

// The source pixel of each zoomed pixel along one side, from `first` on:
// the picture pixel whose span holds the zoomed pixel's start.
std::vector<int> nearest(int first, int count, int zoomedSide, int pictureSide)
{
    std::vector<int> out(static_cast<std::size_t>(count));
    // The product is taken in 64 bits because a position times a side can pass an int: 100000 *
    // 30000 is 3 billion. Rounding down makes the blocks: 3 picture pixels over 7 zoomed ones give
    // 0 0 0 1 1 2 2. While first + i stays below zoomedSide, the result stays below pictureSide.
    for (int i = 0; i < count; ++i)
        out[std::size_t(i)] =
            static_cast<int>(std::int64_t(first + i) * pictureSide / zoomedSide);
    return out;
}

wxImage enlargedPart(const wxImage& picture, const wxSize& zoomed, const wxRect& part)
{
    // Left uncleared, since the loop below writes each pixel of it.
    wxImage out(part.width, part.height, false);
    if (!out.IsOk())
        return wxImage();
    const bool alpha = picture.HasAlpha();
    if (alpha) {
        out.SetAlpha();
        if (!out.HasAlpha())
            return wxImage();
    }
    const std::vector<int> xs = nearest(part.x, part.width, zoomed.x, picture.GetWidth());
    const std::vector<int> ys = nearest(part.y, part.height, zoomed.y, picture.GetHeight());
    const std::size_t w = std::size_t(picture.GetWidth());
    const unsigned char* rgb = picture.GetData();
    const unsigned char* a = alpha ? picture.GetAlpha() : nullptr;
    unsigned char* to = out.GetData();
    unsigned char* toAlpha = alpha ? out.GetAlpha() : nullptr;
    for (int y = 0; y < part.height; ++y) {
        const std::size_t row = std::size_t(ys[std::size_t(y)]) * w;
        for (int x : xs) {
            const unsigned char* from = rgb + (row + std::size_t(x)) * 3;
            *to++ = from[0];
            *to++ = from[1];
            *to++ = from[2];
            if (toAlpha)
                *toAlpha++ = a[row + std::size_t(x)];
        }
    }
    if (picture.HasMask())
        out.SetMaskColour(picture.GetMaskRed(), picture.GetMaskGreen(), picture.GetMaskBlue());
    return out;
}

}

wxImage zoomedPart(const wxImage& picture, const wxSize& zoomed, const wxRect& part,
                   std::size_t threads)
{
    if (!picture.IsOk() || zoomed.x <= 0 || zoomed.y <= 0)
        return wxImage();
    const wxRect inside = part.Intersect(wxRect(zoomed));
    if (inside.IsEmpty())
        return wxImage();
    const wxSize size = picture.GetSize();
    if (zoomed == size)
        return picture.GetSubImage(inside);
    if (zoomed.x < size.x && zoomed.y < size.y)
        return reducedPart(picture, zoomed.x, zoomed.y, inside, threads);
    // Enlarged, or enlarged one way and rounded down the other (a picture
    // a pixel or two across): picture pixels as blocks either way.
    return enlargedPart(picture, zoomed, inside);
}
