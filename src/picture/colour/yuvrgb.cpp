#include "picture/colour/yuvrgb.h"

namespace {

// A level in [0, 1] as libavif writes it: clamped, scaled, truncated after
// adding a half. Clamping the truncated integer instead gives the same
// byte (below 0 the sum truncates to 0 or less, above 1 to 255 or more)
// without the branches a photo's levels would mispredict.
inline std::uint8_t level(float v)
{
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): libavif's own rounding, which these bytes equal
    const int i = static_cast<int>(0.5f + v * 255.0f);
    return static_cast<std::uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

}  // namespace

bool YuvToRgb8::build(int matrix, bool fullRange)
{
    // Kr and Kb by matrix, as libavif gives them; BT.601's where the file
    // leaves it unspecified.
    float kr = 0.299f, kb = 0.114f;
    switch (matrix) {
    case 1: kr = 0.2126f; kb = 0.0722f; break;
    case 2: break;
    case 4: kr = 0.30f; kb = 0.11f; break;
    case 5:
    case 6: break;
    case 7: kr = 0.212f; kb = 0.087f; break;
    case 9: kr = 0.2627f; kb = 0.0593f; break;
    default: return false;
    }
    const float kg = 1.0f - kr - kb;
    const float biasY = fullRange ? 0.0f : 16.0f;
    const float biasUV = 128.0f;
    const float rangeY = fullRange ? 255.0f : 219.0f;
    const float rangeUV = fullRange ? 255.0f : 224.0f;
    float chroma[256];
    for (int cp = 0; cp < 256; ++cp) {
        luma[cp] = (float(cp) - biasY) / rangeY;
        chroma[cp] = (float(cp) - biasUV) / rangeUV;
    }
    constexpr std::size_t pairs = std::size_t{256} * 256;
    red.resize(pairs);
    blue.resize(pairs);
    green.resize(pairs);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            const std::size_t i = std::size_t(a) * 256 + std::size_t(c);
            red[i] = level(luma[a] + (2 * (1 - kr)) * chroma[c]);
            blue[i] = level(luma[a] + (2 * (1 - kb)) * chroma[c]);
            // a is Cb's sample, c Cr's.
            green[i] = (2 * ((kr * (1 - kr) * chroma[c]) + (kb * (1 - kb) * chroma[a]))) / kg;
        }
    return true;
}

void YuvToRgb8::row(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                    std::size_t width, int shiftX, std::uint8_t* rgb) const
{
    const std::uint8_t* const r = red.data();
    const std::uint8_t* const b = blue.data();
    const float* const g = green.data();
    for (std::size_t x = 0; x < width; ++x, rgb += 3) {
        // Read before any write: the output may alias the samples for all
        // the compiler knows, and would make it read them again.
        const std::size_t c = x >> shiftX;
        const std::size_t ly = std::size_t(y[x]), cb = u[c], cr = v[c];
        const std::uint8_t red8 = r[ly * 256 + cr];
        const std::uint8_t green8 = level(luma[ly] - g[cb * 256 + cr]);
        const std::uint8_t blue8 = b[ly * 256 + cb];
        rgb[0] = red8;
        rgb[1] = green8;
        rgb[2] = blue8;
    }
}
