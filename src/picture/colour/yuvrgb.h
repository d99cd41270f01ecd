#ifndef PHOTOVIEWER_PICTURE_YUVRGB_H
#define PHOTOVIEWER_PICTURE_YUVRGB_H

#include <cstddef>
#include <cstdint>
#include <vector>

// 8-bit Y'CbCr to 8-bit RGB as libavif's own conversion computes it (and
// libheif, which shows the same pixels): its float arithmetic, operation
// for operation, each chroma sample standing for the pixels it covers. Red
// and blue depend on two samples each and come from tables of every pair;
// green is worked out a pixel at a time. Several times the pace of
// libavif's general loop, which converts any depth and layout.
class YuvToRgb8
{
public:
    // For the H.273 matrix `matrix` (BT.709, BT.601 and its kin, SMPTE 240,
    // BT.2020 non-constant, or unspecified) at full or limited range; false
    // for the others (identity, YCgCo, those derived from primaries).
    bool build(int matrix, bool fullRange);

    // One row of `width` pixels; `u` and `v` hold a sample for every
    // 2^`shiftX` pixels.
    void row(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::size_t width,
             int shiftX, std::uint8_t* rgb) const;

private:
    std::vector<std::uint8_t> red, blue;   // [y * 256 + v], [y * 256 + u]
    std::vector<float> green;              // what green takes from luma: [u * 256 + v]
    float luma[256] = {};
};

#endif
