// The 8-bit Y'CbCr conversion of the AVIF reader against libavif's own
// (its general loop, each chroma sample standing for the pixels it
// covers), which libheif's pictures match: every byte the same, for each
// matrix the reader converts itself, at full and limited range, with
// chroma at full resolution, halved across and halved both ways. Random
// samples reach every pair the tables hold and the levels past either end.

#include <random>
#include <vector>

#include <avif/avif.h>
#include <gtest/gtest.h>

#include "picture/colour/yuvrgb.h"

namespace {

TEST(YuvToRgb8, GivesLibavifsOwnBytes)
{
    std::mt19937 random(26);
    for (int matrix : {1, 2, 4, 5, 6, 7, 9})
        for (bool full : {true, false})
            for (avifPixelFormat layout :
                 {AVIF_PIXEL_FORMAT_YUV444, AVIF_PIXEL_FORMAT_YUV422, AVIF_PIXEL_FORMAT_YUV420}) {
                SCOPED_TRACE(testing::Message() << "matrix " << matrix << (full ? " full" : " limited")
                                                << " layout " << int(layout));
                constexpr std::uint32_t w = 301, h = 257;   // odd: a last chroma sample of one pixel
                avifImage* image = avifImageCreate(w, h, 8, layout);
                ASSERT_NE(image, nullptr);
                image->matrixCoefficients = avifMatrixCoefficients(matrix);
                image->yuvRange = full ? AVIF_RANGE_FULL : AVIF_RANGE_LIMITED;
                avifImageAllocatePlanes(image, AVIF_PLANES_YUV);
                avifPixelFormatInfo info{};
                avifGetPixelFormatInfo(layout, &info);
                for (int plane = 0; plane < 3; ++plane) {
                    const std::uint32_t rows = plane ? (h + std::uint32_t(info.chromaShiftY)) >> info.chromaShiftY : h;
                    for (std::size_t i = 0; i < std::size_t(rows) * image->yuvRowBytes[plane]; ++i)
                        image->yuvPlanes[plane][i] = std::uint8_t(random());
                }
                avifRGBImage theirs;
                avifRGBImageSetDefaults(&theirs, image);
                theirs.format = AVIF_RGB_FORMAT_RGB;
                theirs.depth = 8;
                theirs.avoidLibYUV = AVIF_TRUE;
                theirs.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
                std::vector<std::uint8_t> want(std::size_t(w) * h * 3), got(want.size());
                theirs.pixels = want.data();
                theirs.rowBytes = w * 3;
                ASSERT_EQ(avifImageYUVToRGB(image, &theirs), AVIF_RESULT_OK);

                YuvToRgb8 ours;
                ASSERT_TRUE(ours.build(matrix, full));
                for (std::uint32_t y = 0; y < h; ++y) {
                    const std::uint32_t c = y >> info.chromaShiftY;
                    ours.row(image->yuvPlanes[0] + std::size_t(y) * image->yuvRowBytes[0],
                             image->yuvPlanes[1] + std::size_t(c) * image->yuvRowBytes[1],
                             image->yuvPlanes[2] + std::size_t(c) * image->yuvRowBytes[2], w, info.chromaShiftX,
                             got.data() + std::size_t(y) * w * 3);
                }
                std::size_t differ = 0;
                for (std::size_t i = 0; i < want.size(); ++i)
                    differ += want[i] != got[i];
                EXPECT_EQ(differ, 0u);
                avifImageDestroy(image);
            }
    // The matrices it leaves to libavif: identity, YCgCo, derived from primaries.
    YuvToRgb8 other;
    for (int matrix : {0, 8, 12, 14})
        EXPECT_FALSE(other.build(matrix, true)) << matrix;
}

}  // namespace
