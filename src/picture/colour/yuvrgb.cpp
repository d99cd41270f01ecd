#include "picture/colour/yuvrgb.h"

#include <type_traits>

// The same loops built twice, for AVX2 and for the processors without it,
// the right one chosen when the program is loaded: the eight-wide float
// arithmetic and byte shuffles AVX2 gives are what make the conversion
// fast, and Debian's x86-64 baseline has neither. PHOTOVIEWER_BASELINE_ONLY
// builds the baseline's alone, for the tests to run it on any machine.
// Under ThreadSanitizer the baseline's alone too: the choice is made by a
// resolver the dynamic loader calls before the sanitizer's runtime is set
// up, and the resolver, instrumented like any other function, crashes.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(PHOTOVIEWER_BASELINE_ONLY) && \
    !defined(__SANITIZE_THREAD__)
#define PHOTOVIEWER_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PHOTOVIEWER_VECTOR_CLONES
#endif

namespace {

// The pixels a run converts at once: a fixed count, so that every loop
// over a run has a length the compiler knows and vectorises whole.
constexpr std::size_t run = 64;

using Constants = YuvToRgb8::Constants;

// A level in [0, 1] as libavif writes it at its depth: clamped, scaled,
// truncated after adding a half. Clamping the truncated integer instead
// gives the same sample (below 0 the sum truncates to 0 or less, above 1
// to the top or more) and keeps the loops free of float comparisons,
// which the compiler will not turn into vector code.
[[gnu::always_inline]] inline int level(float v, float top, int most)
{
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): libavif's own rounding, which these bytes equal
    const int i = static_cast<int>(0.5f + v * top);
    return i < 0 ? 0 : (i > most ? most : i);
}

// A sample of `Depth` bits rounded to 8 as writeSampleRow rounds
// libavif's, (v * 255 + most / 2) / most, in float arithmetic the vector
// code does fast: the sum is exact, and half a step added to it keeps its
// quotient clear of the whole numbers by far more than the product by a
// rounded reciprocal can stray, for every v up to 4095.
template <int Depth>
[[gnu::always_inline]] inline std::uint8_t byteOf(int v)
{
    constexpr int most = (1 << Depth) - 1;
    if constexpr (Depth == 8)
        return static_cast<std::uint8_t>(v);
    constexpr float half = float(most) / 2.0f, step = 1.0f / float(most);   // most / 2 + 0.5
    return static_cast<std::uint8_t>(static_cast<int>((float(v) * 255.0f + half) * step));
}

// libavif clamps deeper samples to their depth before it converts them
// (compared as int: the vectoriser leaves a 16-bit minimum as a branch).
template <typename Sample>
[[gnu::always_inline]] inline float sampleOf(Sample s, std::uint16_t most)
{
    if constexpr (std::is_same_v<Sample, std::uint8_t>)
        return float(s);
    const int i = s;
    return float(i < int(most) ? i : int(most));
}

// Each pixel's share of its chroma samples for the run at pixel `at`:
// what red and blue add to luma and what green takes from it, each chroma
// sample worked out once and spread over the 2^Shift pixels it covers.
template <typename Sample, int Shift>
[[gnu::always_inline]] inline void chromaShares(const Constants& k, const Sample* u, const Sample* v,
                                                std::size_t width, std::size_t at, float* red,
                                                float* blue, float* green)
{
    constexpr std::size_t samples = run >> Shift;
    const std::size_t first = at >> Shift;
    const std::size_t have = ((width - at) + (std::size_t{1} << Shift) - 1) >> Shift;
    alignas(32) Sample us[samples], vs[samples];
    if (have < samples) {
        // The picture's last run: its missing samples are any value (their
        // pixels are never written), but defined.
        for (std::size_t x = 0; x < samples; ++x) {
            us[x] = x < have ? u[first + x] : Sample(0);
            vs[x] = x < have ? v[first + x] : Sample(0);
        }
        u = us;
        v = vs;
    } else {
        u += first;
        v += first;
    }
    // Without subsampling the shares are the pixels' own.
    alignas(32) float spreadR[Shift ? samples : 1], spreadB[Shift ? samples : 1], spreadG[Shift ? samples : 1];
    float* const r = Shift ? spreadR : red;
    float* const b = Shift ? spreadB : blue;
    float* const g = Shift ? spreadG : green;
    const float biasUV = k.biasUV, rangeUV = k.rangeUV, kr = k.red, kb = k.blue;
    const float gr = k.greenCr, gb = k.greenCb, kg = k.kg;
    for (std::size_t x = 0; x < samples; ++x) {
        // libavif's expressions: its table of levels, then its sums in its order.
        const float cb = (sampleOf(u[x], k.most) - biasUV) / rangeUV;
        const float cr = (sampleOf(v[x], k.most) - biasUV) / rangeUV;
        r[x] = kr * cr;
        b[x] = kb * cb;
        g[x] = (2 * ((gr * cr) + (gb * cb))) / kg;
    }
    if constexpr (Shift == 1)
        for (std::size_t x = 0; x < samples; ++x) {
            red[2 * x] = red[2 * x + 1] = r[x];
            blue[2 * x] = blue[2 * x + 1] = b[x];
            green[2 * x] = green[2 * x + 1] = g[x];
        }
}

// One row's run of `count` pixels from its luma and its chroma shares.
template <int Depth, typename Sample>
[[gnu::always_inline]] inline void lumaRun(const Constants& k, const Sample* y, std::size_t count,
                                           const float* red, const float* blue, const float* green,
                                           std::uint8_t* rgb)
{
    alignas(32) Sample ys[run];
    if (count < run) {
        for (std::size_t x = 0; x < run; ++x)
            ys[x] = x < count ? y[x] : Sample(0);
        y = ys;
    }
    alignas(32) std::uint8_t r[run], g[run], b[run];
    const float biasY = k.biasY, rangeY = k.rangeY, top = k.top;
    constexpr int most = (1 << Depth) - 1;
    for (std::size_t x = 0; x < run; ++x) {
        const float luma = (sampleOf(y[x], std::uint16_t(most)) - biasY) / rangeY;
        r[x] = byteOf<Depth>(level(luma + red[x], top, most));
        g[x] = byteOf<Depth>(level(luma - green[x], top, most));
        b[x] = byteOf<Depth>(level(luma + blue[x], top, most));
    }
    for (std::size_t x = 0; x < count; ++x) {
        rgb[3 * x] = r[x];
        rgb[3 * x + 1] = g[x];
        rgb[3 * x + 2] = b[x];
    }
}

template <int Depth, int Shift, typename Sample>
[[gnu::always_inline]] inline void convertRows(const Constants& k, const Sample* y0, const Sample* y1,
                                               const Sample* u, const Sample* v, std::size_t width,
                                               std::uint8_t* rgb0, std::uint8_t* rgb1)
{
    alignas(32) float red[run], blue[run], green[run];
    for (std::size_t at = 0; at < width; at += run) {
        const std::size_t count = width - at < run ? width - at : run;
        chromaShares<Sample, Shift>(k, u, v, width, at, red, blue, green);
        lumaRun<Depth>(k, y0 + at, count, red, blue, green, rgb0 + at * 3);
        if (y1)
            lumaRun<Depth>(k, y1 + at, count, red, blue, green, rgb1 + at * 3);
    }
}

PHOTOVIEWER_VECTOR_CLONES
void rows8(const Constants& k, const std::uint8_t* y0, const std::uint8_t* y1, const std::uint8_t* u,
           const std::uint8_t* v, std::size_t width, int shiftX, std::uint8_t* rgb0, std::uint8_t* rgb1)
{
    if (shiftX == 0)
        convertRows<8, 0>(k, y0, y1, u, v, width, rgb0, rgb1);
    else
        convertRows<8, 1>(k, y0, y1, u, v, width, rgb0, rgb1);
}

PHOTOVIEWER_VECTOR_CLONES
void rows16(const Constants& k, const std::uint16_t* y0, const std::uint16_t* y1, const std::uint16_t* u,
            const std::uint16_t* v, std::size_t width, int shiftX, std::uint8_t* rgb0, std::uint8_t* rgb1)
{
    const bool ten = k.most == 1023;
    if (shiftX == 0 && ten)
        convertRows<10, 0>(k, y0, y1, u, v, width, rgb0, rgb1);
    else if (ten)
        convertRows<10, 1>(k, y0, y1, u, v, width, rgb0, rgb1);
    else if (shiftX == 0)
        convertRows<12, 0>(k, y0, y1, u, v, width, rgb0, rgb1);
    else
        convertRows<12, 1>(k, y0, y1, u, v, width, rgb0, rgb1);
}

}  // namespace

bool YuvToRgb8::build(int matrix, bool fullRange, int depth)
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
    if (depth != 8 && depth != 10 && depth != 12)
        return false;
    const int most = (1 << depth) - 1;
    k.most = std::uint16_t(most);
    k.top = float(most);
    k.biasY = fullRange ? 0.0f : float(16 << (depth - 8));
    k.biasUV = float(1 << (depth - 1));
    k.rangeY = float(fullRange ? most : 219 << (depth - 8));
    k.rangeUV = float(fullRange ? most : 224 << (depth - 8));
    k.red = 2 * (1 - kr);
    k.blue = 2 * (1 - kb);
    k.greenCr = kr * (1 - kr);
    k.greenCb = kb * (1 - kb);
    k.kg = 1.0f - kr - kb;
    return true;
}

void YuvToRgb8::row(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                    std::size_t width, int shiftX, std::uint8_t* rgb) const
{
    rows8(k, y, nullptr, u, v, width, shiftX, rgb, nullptr);
}

void YuvToRgb8::rows(const std::uint8_t* y0, const std::uint8_t* y1, const std::uint8_t* u,
                     const std::uint8_t* v, std::size_t width, int shiftX, std::uint8_t* rgb0,
                     std::uint8_t* rgb1) const
{
    rows8(k, y0, y1, u, v, width, shiftX, rgb0, rgb1);
}

void YuvToRgb8::rows(const std::uint16_t* y0, const std::uint16_t* y1, const std::uint16_t* u,
                     const std::uint16_t* v, std::size_t width, int shiftX, std::uint8_t* rgb0,
                     std::uint8_t* rgb1) const
{
    rows16(k, y0, y1, u, v, width, shiftX, rgb0, rgb1);
}
