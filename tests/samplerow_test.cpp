// A decoder's alpha plane written on its own gives the picture the alpha
// that the same samples interleaved as RGBA give it: 8-bit ones as they
// are, 10- and 12-bit ones rounded alike, those past their depth (which a
// damaged stream may hold) taken as its top.

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "picture/formats/samplerow.h"

namespace {

TEST(AlphaRow, GivesTheAlphaOfTheSameSamplesInterleaved)
{
    std::mt19937 random(7);
    for (int bits : {8, 10, 12}) {
        SCOPED_TRACE(bits);
        const bool deep = bits > 8;
        const std::size_t width = 4099, sampleBytes = deep ? 2 : 1;
        const std::uint32_t past = deep ? (1u << bits) + 100 : 256;
        std::vector<unsigned char> plane(width * sampleBytes), rgba(width * 4 * sampleBytes);
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t s = x < past ? std::uint32_t(x) : std::uint32_t(random()) % past;
            for (std::size_t c = 0; c < 4; ++c) {
                const std::uint32_t v = c == 3 ? s : std::uint32_t(random()) % past;
                for (std::size_t b = 0; b < sampleBytes; ++b)
                    rgba[(x * 4 + c) * sampleBytes + b] = static_cast<unsigned char>(v >> (8 * b));
            }
            for (std::size_t b = 0; b < sampleBytes; ++b)
                plane[x * sampleBytes + b] = static_cast<unsigned char>(s >> (8 * b));
        }
        std::vector<unsigned char> rgb(width * 3), want(width), got(width);
        std::vector<std::uint16_t> scratch(width * 4);
        writeSampleRow(rgba.data(), width, deep, bits, true, nullptr, rgb.data(), want.data(), scratch.data());
        writeAlphaRow(plane.data(), width, deep, bits, got.data());
        EXPECT_EQ(got, want);
    }
}

}  // namespace
