/*
 * Turns decoded rows into 8-bit picture rows, one row a call, with no state kept between calls.
 * Deep samples are first assembled in scratch, then their colour goes through the transform or
 * levelOf, while alpha bypasses the transform. Interleaved alpha and a separate alpha plane share
 * levelOf, so both round alike.
 */
#include "picture/formats/samplerow.h"

#include <algorithm>
#include <cstring>

#include "picture/colour/codedcolour.h"

namespace {

// A deeper sample rounded to 8 bits, those past the depth as its top.
inline unsigned char levelOf(std::uint32_t v, std::uint32_t top)
{
    // Adding half of top makes the division round to nearest: at 10 bits, 512 gives (130560 + 511)
    // / 1023 = 128.
    return static_cast<unsigned char>((std::min(v, top) * 255 + top / 2) / top);
}

}  // namespace

void writeSampleRow(const unsigned char* in, std::size_t width, bool deep, int bits, bool alpha,
                    const CodedColourTransform* transform, unsigned char* rgb, unsigned char* a,
                    std::uint16_t* scratch)
{
    const std::size_t channels = alpha ? 4 : 3;
    if (deep) {
        // bits must be at least 1, or top is 0 and levelOf divides by it.
        const std::uint32_t top = (std::uint32_t{1} << bits) - 1;
        for (std::size_t i = 0; i < width * channels; ++i)
            scratch[i] = std::uint16_t(in[2 * i] | in[2 * i + 1] << 8);
        if (transform)
            transform->run(scratch, channels, rgb, width);
        const auto level = [top](std::uint32_t v) { return levelOf(v, top); };
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint16_t* s = scratch + x * channels;
            if (!transform) {
                rgb[3 * x] = level(s[0]);
                rgb[3 * x + 1] = level(s[1]);
                rgb[3 * x + 2] = level(s[2]);
            }
            // a must be null unless alpha is set: with three channels s[3] is the next pixel's
            // first sample.
            if (a)
                a[x] = level(s[3]);
        }
        return;
    }
    if (transform)
        transform->run(in, channels, rgb, width);
    else if (!alpha)
        std::memcpy(rgb, in, width * 3);
    else
        for (std::size_t x = 0; x < width; ++x)
            std::memcpy(rgb + 3 * x, in + 4 * x, 3);
    if (a)
        for (std::size_t x = 0; x < width; ++x)
            a[x] = in[4 * x + 3];
}

void writeAlphaRow(const unsigned char* in, std::size_t width, bool deep, int bits, unsigned char* a)
{
    if (!deep) {
        std::memcpy(a, in, width);
        return;
    }
    // Needs no scratch, as each sample is assembled and rounded in one step.
    const std::uint32_t top = (std::uint32_t{1} << bits) - 1;
    for (std::size_t x = 0; x < width; ++x)
        a[x] = levelOf(std::uint32_t(in[2 * x] | in[2 * x + 1] << 8), top);
}
