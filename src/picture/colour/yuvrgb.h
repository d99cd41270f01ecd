#ifndef PHOTOVIEWER_PICTURE_YUVRGB_H
#define PHOTOVIEWER_PICTURE_YUVRGB_H

#include <cstddef>
#include <cstdint>

// Y'CbCr of 8 to 12 bits to 8-bit RGB as libavif's own conversion computes
// it (and libheif, which shows the same pixels): its float arithmetic,
// operation for operation, each chroma sample standing for the pixels it
// covers; deeper samples come out at their own depth and are then rounded
// to 8 bits as the picture rows round them (writeSampleRow). The
// arithmetic runs on short runs of pixels in loops the compiler turns into
// vector code (AVX2 where the processor has it), each chroma sample's
// share worked out once for all the pixels it covers: several times the
// pace of libavif's loop.
class YuvToRgb8
{
public:
    // For the H.273 matrix `matrix` (BT.709, BT.601 and its kin, SMPTE 240,
    // BT.2020 non-constant, or unspecified) at full or limited range and
    // samples of `depth` bits (8, 10 or 12); false for the other matrices
    // (identity, YCgCo, those derived from primaries) and depths.
    bool build(int matrix, bool fullRange, int depth = 8);

    // One row of `width` pixels of 8-bit samples; `u` and `v` hold a sample
    // for every 2^`shiftX` pixels.
    void row(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::size_t width,
             int shiftX, std::uint8_t* rgb) const;

    // Two rows that share their chroma row (chroma halved vertically), or
    // one when `y1` is null; 8-bit samples, or deeper ones for the depth
    // built for.
    void rows(const std::uint8_t* y0, const std::uint8_t* y1, const std::uint8_t* u, const std::uint8_t* v,
              std::size_t width, int shiftX, std::uint8_t* rgb0, std::uint8_t* rgb1) const;
    void rows(const std::uint16_t* y0, const std::uint16_t* y1, const std::uint16_t* u,
              const std::uint16_t* v, std::size_t width, int shiftX, std::uint8_t* rgb0,
              std::uint8_t* rgb1) const;

    // libavif's constants for the matrix, range and depth built for.
    struct Constants
    {
        float biasY = 0, rangeY = 1, biasUV = 0, rangeUV = 1;
        float red = 0, blue = 0;              // 2(1 - Kr), 2(1 - Kb): Cr's and Cb's share
        float greenCr = 0, greenCb = 0, kg = 1;   // Kr(1 - Kr), Kb(1 - Kb), Kg
        float top = 255;                     // the largest sample, as libavif scales to it
        std::uint16_t most = 255;
    };

private:
    Constants k;
};

#endif
