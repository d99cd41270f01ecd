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
#include "picture/formats/samplerow.h"

namespace {

// Each case fills an image's planes with random bytes, has libavif turn it into packed 8-bit RGB,
// then runs the same planes through YuvToRgb8 a row at a time and counts the bytes that differ.
// The two sides share the planes, the matrix, the range and the chroma shifts, so a difference can
// come only from the arithmetic or from the choice of chroma sample. build() comes before any
// row() call, and its result also tells which matrices the class takes on. The 42 combinations run
// one after another from a single random generator.
TEST(YuvToRgb8, GivesLibavifsOwnBytes)
{
    // The fixed seed gives the same samples on every run, so a failure can be repeated. Adding,
    // dropping or reordering cases changes the samples of the ones after them.
    std::mt19937 random(26);
    for (int matrix : {1, 2, 4, 5, 6, 7, 9})
        for (bool full : {true, false})
            for (avifPixelFormat layout :
                 {AVIF_PIXEL_FORMAT_YUV444, AVIF_PIXEL_FORMAT_YUV422, AVIF_PIXEL_FORMAT_YUV420}) {
                SCOPED_TRACE(testing::Message() << "matrix " << matrix << (full ? " full" : " limited")
                                                << " layout " << int(layout));
                // With chroma halved across, 301 pixels need 151 samples, the last covering pixel
                // 300 alone.
                constexpr std::uint32_t w = 301, h = 257;   // odd: a last chroma sample of one pixel
                avifImage* image = avifImageCreate(w, h, 8, layout);
                ASSERT_NE(image, nullptr);
                image->matrixCoefficients = avifMatrixCoefficients(matrix);
                image->yuvRange = full ? AVIF_RANGE_FULL : AVIF_RANGE_LIMITED;
                avifImageAllocatePlanes(image, AVIF_PLANES_YUV);
                avifPixelFormatInfo info{};
                avifGetPixelFormatInfo(layout, &info);
                for (int plane = 0; plane < 3; ++plane) {
                    // Adding the shift before shifting rounds up, as the shift is 0 or 1 here: 257
                    // rows give (257 + 1) >> 1 = 129 chroma rows when halved, and 257 otherwise.
                    const std::uint32_t rows = plane ? (h + std::uint32_t(info.chromaShiftY)) >> info.chromaShiftY : h;
                    for (std::size_t i = 0; i < std::size_t(rows) * image->yuvRowBytes[plane]; ++i)
                        image->yuvPlanes[plane][i] = std::uint8_t(random());
                }
                avifRGBImage theirs;
                // The defaults take the size and depth from the image and set every other field,
                // so the choices below must come after this call.
                avifRGBImageSetDefaults(&theirs, image);
                theirs.format = AVIF_RGB_FORMAT_RGB;
                theirs.depth = 8;
                // libavif may otherwise hand the work to libyuv, whose integer arithmetic can
                // round differently from the general loop.
                theirs.avoidLibYUV = AVIF_TRUE;
                // Nearest repeats a chroma sample over its pixels. A filtering mode would blend
                // neighbouring samples, and the halved layouts would no longer compare byte for
                // byte.
                theirs.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
                std::vector<std::uint8_t> want(std::size_t(w) * h * 3), got(want.size());
                theirs.pixels = want.data();
                theirs.rowBytes = w * 3;
                ASSERT_EQ(avifImageYUVToRGB(image, &theirs), AVIF_RESULT_OK);

                YuvToRgb8 ours;
                ASSERT_TRUE(ours.build(matrix, full));
                for (std::uint32_t y = 0; y < h; ++y) {
                    // Two luma rows map to one chroma row when halved: rows 254 and 255 read
                    // chroma row 127, and the last, 256, reads row 128 alone.
                    const std::uint32_t c = y >> info.chromaShiftY;
                    ours.row(image->yuvPlanes[0] + std::size_t(y) * image->yuvRowBytes[0],
                             image->yuvPlanes[1] + std::size_t(c) * image->yuvRowBytes[1],
                             image->yuvPlanes[2] + std::size_t(c) * image->yuvRowBytes[2], w, info.chromaShiftX,
                             got.data() + std::size_t(y) * w * 3);
                }
                // Counting gives one failure for a case, with the number of wrong bytes, instead
                // of up to 232071 separate messages.
                std::size_t differ = 0;
                for (std::size_t i = 0; i < want.size(); ++i)
                    differ += want[i] != got[i];
                EXPECT_EQ(differ, 0u);
                // This frees the planes too. The RGB pixels belong to the vectors and need no
                // libavif call to release them.
                avifImageDestroy(image);
            }
    // The matrices it leaves to libavif: identity, YCgCo, derived from primaries.
    YuvToRgb8 other;
    for (int matrix : {0, 8, 12, 14})
        EXPECT_FALSE(other.build(matrix, true)) << matrix;
}


// Two rows at a time over a shared chroma row, and samples of 10 and 12
// bits, against libavif's output at the samples' depth as the reader took
// it before, rounded to 8 bits by the picture rows: every byte the same.
// Deeper samples above their depth (libavif clamps them) are among the
// random ones; a picture narrower than a run of pixels is among the sizes.
TEST(YuvToRgb8, RowPairsAndDeeperSamplesGiveLibavifsBytesAsTheRowsRoundThem)
{
    std::mt19937 random(10);
    struct Size
    {
        std::uint32_t w, h;
    };
    for (int depth : {8, 10, 12})
        for (Size size : {Size{301, 67}, Size{5, 3}})
            for (int matrix : {1, 2, 4, 5, 6, 7, 9})
                for (bool full : {true, false})
                    for (avifPixelFormat layout :
                         {AVIF_PIXEL_FORMAT_YUV444, AVIF_PIXEL_FORMAT_YUV422, AVIF_PIXEL_FORMAT_YUV420}) {
                        SCOPED_TRACE(testing::Message()
                                     << depth << " bits " << size.w << "x" << size.h << " matrix " << matrix
                                     << (full ? " full" : " limited") << " layout " << int(layout));
                        const std::uint32_t w = size.w, h = size.h;
                        avifImage* image = avifImageCreate(w, h, std::uint32_t(depth), layout);
                        ASSERT_NE(image, nullptr);
                        image->matrixCoefficients = avifMatrixCoefficients(matrix);
                        image->yuvRange = full ? AVIF_RANGE_FULL : AVIF_RANGE_LIMITED;
                        avifImageAllocatePlanes(image, AVIF_PLANES_YUV);
                        avifPixelFormatInfo info{};
                        avifGetPixelFormatInfo(layout, &info);
                        // One more than the largest sample drawn. At 10 bits it is 1024 + 64 =
                        // 1088, so samples run from 0 to 1087 and those above 1023 are out of
                        // range. A byte can't exceed its depth, so 8 bits stops at 256.
                        const std::uint32_t past = depth == 8 ? 256 : (1u << depth) + 64;
                        for (int plane = 0; plane < 3; ++plane) {
                            const std::uint32_t rows =
                                plane ? (h + std::uint32_t(info.chromaShiftY)) >> info.chromaShiftY : h;
                            const std::size_t bytes = std::size_t(rows) * image->yuvRowBytes[plane];
                            // The row size is in bytes whatever the depth, so deeper samples,
                            // stored in 16 bits each, advance by two.
                            for (std::size_t i = 0; i < bytes; i += depth == 8 ? 1 : 2) {
                                const std::uint32_t s = std::uint32_t(random()) % past;
                                if (depth == 8)
                                    image->yuvPlanes[plane][i] = std::uint8_t(s);
                                else
                                    *reinterpret_cast<std::uint16_t*>(image->yuvPlanes[plane] + i) = std::uint16_t(s);
                            }
                        }
                        avifRGBImage theirs;
                        avifRGBImageSetDefaults(&theirs, image);
                        theirs.format = AVIF_RGB_FORMAT_RGB;
                        // Keeping the samples' own depth leaves the reduction to 8 bits to
                        // writeSampleRow below. Asking libavif for 8 bits here would test against
                        // its rounding instead.
                        theirs.depth = std::uint32_t(depth);
                        theirs.avoidLibYUV = AVIF_TRUE;
                        theirs.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
                        const std::size_t sampleBytes = depth == 8 ? 1 : 2;
                        std::vector<std::uint8_t> samples(std::size_t(w) * h * 3 * sampleBytes);
                        theirs.pixels = samples.data();
                        // The stride is in bytes, not samples: 5 pixels take 15 bytes at 8 bits
                        // and 30 at 10 or 12.
                        theirs.rowBytes = std::uint32_t(std::size_t(w) * 3 * sampleBytes);
                        ASSERT_EQ(avifImageYUVToRGB(image, &theirs), AVIF_RESULT_OK);
                        std::vector<std::uint8_t> want(std::size_t(w) * h * 3), got(want.size());
                        std::vector<std::uint16_t> scratch(std::size_t(w) * 4);
                        for (std::uint32_t y = 0; y < h; ++y)
                            writeSampleRow(samples.data() + std::size_t(y) * theirs.rowBytes, w, depth > 8, depth,
                                           false, nullptr, want.data() + std::size_t(y) * w * 3, nullptr,
                                           scratch.data());

                        YuvToRgb8 ours;
                        ASSERT_TRUE(ours.build(matrix, full, depth));
                        // Strides count bytes, so the offset is applied to the byte pointer first
                        // and the deeper calls cast the result to 16-bit samples afterwards.
                        const auto at = [&](int plane, std::uint32_t row) {
                            return image->yuvPlanes[plane] + std::size_t(row) * image->yuvRowBytes[plane];
                        };
                        for (std::uint32_t y = 0; y < h;) {
                            // Rows in pairs where they share chroma; the last of an odd height alone.
                            const std::uint32_t c = y >> info.chromaShiftY;
                            // A pair needs chroma halved downwards and a row below. With 3 rows,
                            // rows 0 and 1 go together on chroma row 0, then row 2 goes alone on
                            // chroma row 1. As y advances by two after each pair, a pair starts on
                            // an even row and both its rows share c.
                            const bool pair = info.chromaShiftY == 1 && y + 1 < h;
                            std::uint8_t* const o0 = got.data() + std::size_t(y) * w * 3;
                            // The second output is null exactly when the second luma row passed
                            // below is null; the two must stay in step.
                            std::uint8_t* const o1 = pair ? o0 + std::size_t(w) * 3 : nullptr;
                            if (depth == 8)
                                ours.rows(at(0, y), pair ? at(0, y + 1) : nullptr, at(1, c), at(2, c), w,
                                          info.chromaShiftX, o0, o1);
                            else
                                ours.rows(reinterpret_cast<const std::uint16_t*>(at(0, y)),
                                          pair ? reinterpret_cast<const std::uint16_t*>(at(0, y + 1)) : nullptr,
                                          reinterpret_cast<const std::uint16_t*>(at(1, c)),
                                          reinterpret_cast<const std::uint16_t*>(at(2, c)), w, info.chromaShiftX,
                                          o0, o1);
                            y += pair ? 2 : 1;
                        }
                        std::size_t differ = 0;
                        for (std::size_t i = 0; i < want.size(); ++i)
                            differ += want[i] != got[i];
                        EXPECT_EQ(differ, 0u);
                        avifImageDestroy(image);
                    }
    YuvToRgb8 other;
    // Matrix 1 at full range is accepted above at 8, 10 and 12 bits, so the refusal here comes
    // from the depth alone.
    EXPECT_FALSE(other.build(1, true, 16));
}

}  // namespace
