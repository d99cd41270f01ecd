#include "picture/reduce/reduce.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The old pixels, first to last inclusive, that one new pixel averages
// along one side.
struct Box
{
    int first;
    int last;
};

// The framework's boxes: the new pixel p covers [p, p + 1) new units, that
// is [old * p / new, old * (p + 1) / new) old ones; its box runs from the
// old pixel holding the start to the one holding the end, less that one
// when the end falls on its edge. Neighbouring boxes share an old pixel
// when their edge falls inside it.
std::vector<Box> boxesOf(int oldSize, int newSize)
{
    std::vector<Box> boxes(static_cast<std::size_t>(newSize));
    std::int64_t v = 0;
    for (Box& b : boxes) {
        b.first = static_cast<int>(v / newSize);
        v += oldSize;
        b.last = static_cast<int>(v % newSize != 0 ? v / newSize : v / newSize - 1);
    }
    return boxes;
}

int widest(const std::vector<Box>& boxes)
{
    int most = 0;
    for (const Box& b : boxes)
        most = std::max(most, b.last - b.first + 1);
    return most;
}

struct Job
{
    const unsigned char* rgb;
    const unsigned char* alpha;   // null when the picture has none
    int oldWidth;
    int width;
    unsigned char* outRgb;
    unsigned char* outAlpha;
    std::vector<Box> columns;
    std::vector<Box> rows;
};

// The new rows [from, to): the old rows of each box summed column by
// column into `sums`, then each new pixel's columns summed from there.
// The framework sums in doubles; every sum here is a whole number small
// enough for a double to hold exactly (see reducesItself), so the integer
// sums are the same numbers and the integer quotients the same truncated
// ones: a double quotient of two such integers never rounds up to the next
// whole number below 256 unless the divisor exceeds 2^45.
template <typename Sum>
void reduceRows(const Job& job, int from, int to, Sum* sums)
{
    const std::size_t oldStride = std::size_t(job.oldWidth) * 3;
    const std::size_t oldPixels = std::size_t(job.oldWidth);
    for (int y = from; y < to; ++y) {
        const Box& r = job.rows[std::size_t(y)];
        const Sum boxRows = static_cast<Sum>(r.last) - static_cast<Sum>(r.first) + 1;
        unsigned char* out = job.outRgb + std::size_t(y) * std::size_t(job.width) * 3;
        if (!job.alpha) {
            const unsigned char* line = job.rgb + std::size_t(r.first) * oldStride;
            for (std::size_t i = 0; i < oldStride; ++i)
                sums[i] = line[i];
            for (int j = r.first + 1; j <= r.last; ++j) {
                line = job.rgb + std::size_t(j) * oldStride;
                for (std::size_t i = 0; i < oldStride; ++i)
                    sums[i] += line[i];
            }
            for (const Box& c : job.columns) {
                Sum red = 0, green = 0, blue = 0;
                for (int i = c.first; i <= c.last; ++i) {
                    const Sum* s = sums + std::size_t(i) * 3;
                    red += s[0];
                    green += s[1];
                    blue += s[2];
                }
                const Sum n = boxRows * (static_cast<Sum>(c.last) - static_cast<Sum>(c.first) + 1);
                out[0] = static_cast<unsigned char>(red / n);
                out[1] = static_cast<unsigned char>(green / n);
                out[2] = static_cast<unsigned char>(blue / n);
                out += 3;
            }
        } else {
            // Colours weighted by their alpha, four sums a pixel.
            for (std::size_t i = 0; i < oldPixels * 4; ++i)
                sums[i] = 0;
            for (int j = r.first; j <= r.last; ++j) {
                const unsigned char* line = job.rgb + std::size_t(j) * oldStride;
                const unsigned char* a = job.alpha + std::size_t(j) * oldPixels;
                for (std::size_t i = 0; i < oldPixels; ++i) {
                    const Sum w = a[i];
                    sums[4 * i + 0] += Sum(line[3 * i + 0]) * w;
                    sums[4 * i + 1] += Sum(line[3 * i + 1]) * w;
                    sums[4 * i + 2] += Sum(line[3 * i + 2]) * w;
                    sums[4 * i + 3] += w;
                }
            }
            unsigned char* outA = job.outAlpha + std::size_t(y) * std::size_t(job.width);
            for (const Box& c : job.columns) {
                Sum red = 0, green = 0, blue = 0, weight = 0;
                for (int i = c.first; i <= c.last; ++i) {
                    const Sum* s = sums + std::size_t(i) * 4;
                    red += s[0];
                    green += s[1];
                    blue += s[2];
                    weight += s[3];
                }
                if (weight != 0) {
                    out[0] = static_cast<unsigned char>(red / weight);
                    out[1] = static_cast<unsigned char>(green / weight);
                    out[2] = static_cast<unsigned char>(blue / weight);
                } else {
                    out[0] = out[1] = out[2] = 0;
                }
                const Sum n = boxRows * (static_cast<Sum>(c.last) - static_cast<Sum>(c.first) + 1);
                *outA++ = static_cast<unsigned char>(weight / n);
                out += 3;
            }
        }
    }
}

template <typename Sum>
void reduceInBands(const Job& job, int height, std::size_t threads)
{
    // One band of rows a thread; no more bands than rows.
    const std::size_t bands = std::max<std::size_t>(1, std::min<std::size_t>(threads, std::size_t(height)));
    const std::size_t perPixel = job.alpha ? 4 : 3;
    std::vector<std::vector<Sum>> sums(bands, std::vector<Sum>(std::size_t(job.oldWidth) * perPixel));
    std::atomic<std::size_t> next{0};
    auto work = [&job, &sums, &next, bands, height](std::size_t mine) {
        for (std::size_t band = next++; band < bands; band = next++) {
            const int from = static_cast<int>(band * std::size_t(height) / bands);
            const int to = static_cast<int>((band + 1) * std::size_t(height) / bands);
            reduceRows<Sum>(job, from, to, sums[mine].data());
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(bands - 1);
    for (std::size_t k = 1; k < bands; ++k) {
        try {
            helpers.emplace_back(work, k);
        } catch (const std::system_error&) {
            break;   // the bands it would have made are taken by the others
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    work(0);
    for (std::thread& t : helpers)
        t.join();
}

}   // namespace

bool reducesItself(const wxImage& picture, int width, int height)
{
    if (!picture.IsOk() || width <= 0 || height <= 0)
        return false;
    const std::int64_t oldWidth = picture.GetWidth(), oldHeight = picture.GetHeight();
    if (width >= oldWidth || height >= oldHeight)
        return false;   // the framework's bicubic resampler, or the picture itself
    if (picture.HasMask() || picture.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_X) ||
        picture.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y))
        return false;   // the framework carries those over its own way
    // The framework computes the box bounds as old x new in int, and the
    // index of a colour byte as 3 x pixels in int. Within these every box
    // holds under INT_MAX / 3 pixels: its alpha-weighted colour sums stay
    // under 2^53, exact in a double, and its alpha sum under 2^45.
    return oldWidth * width <= INT_MAX && oldHeight * height <= INT_MAX &&
           oldWidth * oldHeight * 3 <= INT_MAX;
}

wxImage reducedPart(const wxImage& picture, int width, int height, const wxRect& part,
                    std::size_t threads)
{
    const wxRect inside = part.Intersect(wxRect(0, 0, width, height));
    if (inside.IsEmpty())
        return wxImage();
    if (!reducesItself(picture, width, height))
        return picture.Scale(width, height, wxIMAGE_QUALITY_HIGH).GetSubImage(inside);
    wxImage out(inside.width, inside.height, false);
    if (!out.IsOk())
        return wxImage();
    const unsigned char* alpha = picture.HasAlpha() ? picture.GetAlpha() : nullptr;
    if (alpha) {
        out.SetAlpha();
        if (!out.HasAlpha())
            return wxImage();
    }
    // The whole reduction's boxes, only those of the part kept: each new
    // pixel is the mean of the same old ones as in the whole copy.
    const std::vector<Box> columns = boxesOf(picture.GetWidth(), width);
    const std::vector<Box> rows = boxesOf(picture.GetHeight(), height);
    Job job{picture.GetData(),
            alpha,
            picture.GetWidth(),
            inside.width,
            out.GetData(),
            alpha ? out.GetAlpha() : nullptr,
            std::vector<Box>(columns.begin() + inside.x, columns.begin() + inside.x + inside.width),
            std::vector<Box>(rows.begin() + inside.y, rows.begin() + inside.y + inside.height)};
    const std::uint64_t most = std::uint64_t(widest(job.columns)) * std::uint64_t(widest(job.rows));
    try {
        if (most * 255 * 255 <= UINT32_MAX)
            reduceInBands<std::uint32_t>(job, inside.height, threads);
        else
            reduceInBands<std::uint64_t>(job, inside.height, threads);
    } catch (const std::bad_alloc&) {
        return wxImage();
    }
    return out;
}

wxImage reducedCopy(const wxImage& picture, int width, int height, std::size_t threads)
{
    if (!reducesItself(picture, width, height))
        return picture.Scale(width, height, wxIMAGE_QUALITY_HIGH);
    wxImage out(width, height, false);
    if (!out.IsOk())
        return picture.Scale(width, height, wxIMAGE_QUALITY_HIGH);   // as short of memory
    const unsigned char* alpha = picture.HasAlpha() ? picture.GetAlpha() : nullptr;
    if (alpha) {
        out.SetAlpha();
        if (!out.HasAlpha())
            return picture.Scale(width, height, wxIMAGE_QUALITY_HIGH);
    }
    Job job{picture.GetData(),
            alpha,
            picture.GetWidth(),
            width,
            out.GetData(),
            alpha ? out.GetAlpha() : nullptr,
            boxesOf(picture.GetWidth(), width),
            boxesOf(picture.GetHeight(), height)};
    // 32-bit sums while a box's largest sum fits: an alpha-weighted colour
    // is at most 255 x 255.
    const std::uint64_t most = std::uint64_t(widest(job.columns)) * std::uint64_t(widest(job.rows));
    try {
        if (most * 255 * 255 <= UINT32_MAX)
            reduceInBands<std::uint32_t>(job, height, threads);
        else
            reduceInBands<std::uint64_t>(job, height, threads);
    } catch (const std::bad_alloc&) {
        return picture.Scale(width, height, wxIMAGE_QUALITY_HIGH);
    }
    return out;
}
