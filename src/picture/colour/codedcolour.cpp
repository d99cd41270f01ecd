/*
 * Converts RGB samples of 8 to 16 bits, described by numeric codes for primaries and transfer
 * curve, to 8-bit sRGB. build does the costly mathematics once: it fills a table of light per
 * sample value, for the two HDR curves also a table of gains, and a matrix to sRGB's primaries.
 * run then takes each pixel through light, gain, matrix, clamp and a shared encoding table, so it
 * needs a build that returned true. The code lookups return false for codes they do not list, and
 * build passes that on.
 */
#include "picture/colour/codedcolour.h"

#include <algorithm>
#include <cmath>

namespace {

// sRGB's 8-bit levels for relative light in 1/16383 steps, as the colour
// profile conversion encodes them: fine enough that no level is missed.
constexpr int encodeSteps = 16384;

double srgbEncode(double linear)
{
    linear = std::clamp(linear, 0.0, 1.0);
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

double srgbDecode(double e)
{
    return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
}

// Filled on the first call and only read afterwards; the language makes the initialisation of a
// local static happen once even with several threads. Light 0.5 becomes index 8192 in convert and
// gives level 188.
const std::vector<unsigned char>& encodeTable()
{
    static const std::vector<unsigned char> table = [] {
        std::vector<unsigned char> t(encodeSteps);
        for (int i = 0; i < encodeSteps; ++i)
            t[std::size_t(i)] = static_cast<unsigned char>(
                std::lround(255 * srgbEncode(i / double(encodeSteps - 1))));
        return t;
    }();
    return table;
}

// Writes a times b, which applies b first to a column vector. The result must not share storage
// with an operand, whose entries are still being read.
void multiply(const double a[3][3], const double b[3][3], double out[3][3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += a[r][k] * b[k][c];
            out[r][c] = sum;
        }
}

bool invert(const double m[3][3], double out[3][3])
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Written as a negated comparison so that a NaN determinant is refused as well; out is
    // untouched then.
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det))
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Cyclic indices give each cofactor its sign, and taking rows from c and columns from
            // r transposes the result. For r = 0, c = 1 this is m[2][1] * m[0][2] - m[2][2] *
            // m[0][1], already negated as needed.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}

// XYZ of a chromaticity at Y = 1, hence the demand for y above zero. The limit of 1.0001 leaves
// room for rounding in x + y. White (0.3127, 0.3290) gives about (0.9505, 1, 1.0891).
bool xyz(const double xy[2], double out[3])
{
    if (!(xy[1] > 0) || xy[0] < 0 || xy[0] + xy[1] > 1.0001)
        return false;
    out[0] = xy[0] / xy[1];
    out[1] = 1;
    out[2] = (1 - xy[0] - xy[1]) / xy[1];
    return true;
}

// RGB to XYZ with the white point at Y = 1.
bool rgbToXyz(const Chromaticities& c, double m[3][3])
{
    double p[3][3], w[3];
    const double* xys[3] = {c.red, c.green, c.blue};
    for (int k = 0; k < 3; ++k) {
        double col[3];
        if (!xyz(xys[k], col))
            return false;
        for (int r = 0; r < 3; ++r)
            p[r][k] = col[r];
    }
    double inverse[3][3];
    if (!xyz(c.white, w) || !invert(p, inverse))
        return false;
    // The columns of p fix only each primary's direction. s holds the amounts of the three that
    // add up to the white, so that RGB (1, 1, 1) maps to w.
    double s[3];
    for (int r = 0; r < 3; ++r)
        s[r] = inverse[r][0] * w[0] + inverse[r][1] * w[1] + inverse[r][2] * w[2];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m[r][k] = p[r][k] * s[k];
    return true;
}

const Chromaticities srgbPrimaries = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};

}  // namespace

// Code 2 is not listed: build replaces it by 1 before calling. On false, out keeps its old value.
bool primariesOf(int code, Chromaticities& out)
{
    constexpr double d65[2] = {0.3127, 0.3290};
    constexpr double illuminantC[2] = {0.310, 0.316};
    const auto set = [&out](double rx, double ry, double gx, double gy, double bx, double by,
                            const double* w) {
        out = {{rx, ry}, {gx, gy}, {bx, by}, {w[0], w[1]}};
        return true;
    };
    switch (code) {
    case 1: return set(0.64, 0.33, 0.30, 0.60, 0.15, 0.06, d65);
    case 4: return set(0.67, 0.33, 0.21, 0.71, 0.14, 0.08, illuminantC);
    case 5: return set(0.64, 0.33, 0.29, 0.60, 0.15, 0.06, d65);
    case 6:
    case 7: return set(0.630, 0.340, 0.310, 0.595, 0.155, 0.070, d65);
    case 8: return set(0.681, 0.319, 0.243, 0.692, 0.145, 0.049, illuminantC);
    case 9: return set(0.708, 0.292, 0.170, 0.797, 0.131, 0.046, d65);
    case 11: {
        constexpr double dci[2] = {0.314, 0.351};
        return set(0.680, 0.320, 0.265, 0.690, 0.150, 0.060, dci);
    }
    case 12: return set(0.680, 0.320, 0.265, 0.690, 0.150, 0.060, d65);
    case 22: return set(0.630, 0.340, 0.295, 0.605, 0.155, 0.077, d65);
    default: return false;
    }
}

// Chains source RGB to XYZ, the change of white, and XYZ to sRGB's RGB. The source white thereby
// lands on (1, 1, 1), so greys stay neutral.
bool matrixToSrgb(const Chromaticities& from, double m[3][3])
{
    double in[3][3], out[3][3], outInverse[3][3];
    if (!rgbToXyz(from, in) || !rgbToXyz(srgbPrimaries, out) || !invert(out, outInverse))
        return false;
    double sw[3] = {}, dw[3] = {};
    if (!xyz(from.white, sw) || !xyz(srgbPrimaries.white, dw))
        return false;
    double adapted[3][3];
    if (std::fabs(from.white[0] - srgbPrimaries.white[0]) > 1e-4 ||
        std::fabs(from.white[1] - srgbPrimaries.white[1]) > 1e-4) {
        // Bradford: cone responses scaled from one white to the other.
        const double b[3][3] = {{0.8951, 0.2664, -0.1614},
                                {-0.7502, 1.7135, 0.0367},
                                {0.0389, -0.0685, 1.0296}};
        double bInverse[3][3];
        if (!invert(b, bInverse))
            return false;
        double sc[3], dc[3];
        for (int r = 0; r < 3; ++r) {
            sc[r] = b[r][0] * sw[0] + b[r][1] * sw[1] + b[r][2] * sw[2];
            dc[r] = b[r][0] * dw[0] + b[r][1] * dw[1] + b[r][2] * dw[2];
            // This response is divided by below; one near zero or NaN has no usable scale.
            if (!(std::fabs(sc[r]) > 1e-12))
                return false;
        }
        double scale[3][3] = {};
        for (int r = 0; r < 3; ++r)
            scale[r][r] = dc[r] / sc[r];
        // Rightmost acts first: into cone responses, scaled there, then back to XYZ.
        double t[3][3], adapt[3][3];
        multiply(scale, b, t);
        multiply(bInverse, t, adapt);
        multiply(adapt, in, adapted);
    } else {
        std::copy(&in[0][0], &in[0][0] + 9, &adapted[0][0]);
    }
    multiply(outInverse, adapted, m);
    return std::all_of(&m[0][0], &m[0][0] + 9, [](double v) { return std::isfinite(v); });
}

// Several codes share the sRGB curve, and isSrgbCoded depends on that grouping: a code moved to
// another curve here also stops counting as sRGB there.
bool curveOf(int code, Curve& out)
{
    switch (code) {
    case 1:
    case 2:
    case 6:
    case 13:
    case 14:
    case 15: out = Curve::srgb; return true;
    case 4: out = Curve::gamma22; return true;
    case 5: out = Curve::gamma28; return true;
    case 8: out = Curve::linear; return true;
    case 16: out = Curve::pq; return true;
    case 18: out = Curve::hlg; return true;
    default: return false;
    }
}

namespace {
// pqC1 equals pqC3 - pqC2 + 1, so that 10000 nits encode to exactly 1 in principle: (pqC1 + pqC2)
// / (1 + pqC3) = 1.
constexpr double pqM1 = 2610.0 / 16384;
constexpr double pqM2 = 2523.0 / 4096 * 128;
constexpr double pqC1 = 3424.0 / 4096;
constexpr double pqC2 = 2413.0 / 4096 * 32;
constexpr double pqC3 = 2392.0 / 4096 * 32;
}  // namespace

double pqToNits(double e)
{
    e = std::clamp(e, 0.0, 1.0);
    const double p = std::pow(e, 1 / pqM2);
    // For the lowest signals p falls below pqC1; without the max, pow would get a negative base
    // and return NaN. The divisor stays positive, as p is at most 1 and pqC2 exceeds pqC3.
    return 10000 * std::pow(std::max(p - pqC1, 0.0) / (pqC2 - pqC3 * p), 1 / pqM1);
}

double nitsToPq(double nits)
{
    const double y = std::pow(std::clamp(nits / 10000, 0.0, 1.0), pqM1);
    return std::pow((pqC1 + pqC2 * y) / (1 + pqC3 * y), pqM2);
}

double hlgToScene(double e)
{
    constexpr double a = 0.17883277, b = 1 - 4 * a, c = 0.55991073;
    e = std::clamp(e, 0.0, 1.0);
    // Both branches meet at 1/12 for e = 0.5, and e = 1 gives 1, so scene light runs from 0 to 1.
    return e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
}

double bt2390(double nits, double sourcePeak, double targetPeak)
{
    if (!(nits > 0) || !(sourcePeak > 0) || !(targetPeak > 0))
        return 0;
    // Keeps e1 at or below 1. The division by 1 - ks is thus reached only when ks is less than 1.
    nits = std::min(nits, sourcePeak);
    if (targetPeak >= sourcePeak)
        return nits;
    const double peak = nitsToPq(sourcePeak);
    const double e1 = nitsToPq(nits) / peak;
    const double maxLum = nitsToPq(targetPeak) / peak;
    const double ks = std::max(1.5 * maxLum - 0.5, 0.0);
    double e2 = e1;
    if (e1 > ks) {
        const double t = (e1 - ks) / (1 - ks), t2 = t * t, t3 = t2 * t;
        e2 = (2 * t3 - 3 * t2 + 1) * ks + (t3 - 2 * t2 + t) * (1 - ks) + (-2 * t3 + 3 * t2) * maxLum;
    }
    // The trip through pow and back may overshoot the peak by a rounding error.
    return std::min(pqToNits(e2 * peak), targetPeak);
}

// Light on the screen where 1 is full white. The HDR curves are compressed to the reference white
// first, so they do not exceed 1 either.
double displayLight(Curve curve, double e)
{
    e = std::clamp(e, 0.0, 1.0);
    switch (curve) {
    case Curve::srgb: return srgbDecode(e);
    case Curve::gamma22: return std::pow(e, 2.2);
    case Curve::gamma28: return std::pow(e, 2.8);
    case Curve::linear: return e;
    case Curve::pq:
        return bt2390(pqToNits(e), hdrAssumedPeak, hdrReferenceWhite) / hdrReferenceWhite;
    case Curve::hlg: {
        // BT.2100's OOTF, Fd = Lw Ys^(gamma - 1) Es, with max(R, G, B) for Ys.
        const double scene = hlgToScene(e);
        // Here scene stands for the pixel's maximum, being both Ys and Es, so the two factors
        // merge into the power 1.2.
        const double nits = hdrAssumedPeak * std::pow(scene, 1.2);
        return bt2390(nits, hdrAssumedPeak, hdrReferenceWhite) / hdrReferenceWhite;
    }
    }
    return e;
}

bool isSrgbCoded(int primaries, int transfer)
{
    Curve curve = Curve::linear;
    return (primaries == 1 || primaries == 2) && curveOf(transfer, curve) && curve == Curve::srgb;
}

bool CodedColourTransform::build(int primaries, int transfer, int bits)
{
    Curve curve = Curve::srgb;
    Chromaticities from{};
    double m[3][3];
    // Unspecified primaries are BT.709's, as for the pictures tagged so.
    if (bits < 8 || bits > 16 || !curveOf(transfer, curve) ||
        !primariesOf(primaries == 2 ? 1 : primaries, from) || !matrixToSrgb(from, m))
        return false;
    // Members change only from here on, so a refused build leaves earlier tables as they were. Ten
    // bits give maxCode 1023 and tables of 1024 entries.
    maxCode = (1 << bits) - 1;
    const bool hdr = curve == Curve::pq || curve == Curve::hlg;
    linear.assign(std::size_t(maxCode) + 1, 0.0f);
    // convert takes an empty gain table as the sign of a curve without gain, so one left from an
    // earlier HDR build has to go.
    if (hdr)
        gain.assign(std::size_t(maxCode) + 1, 1.0f);
    else
        gain.clear();
    for (int v = 0; v <= maxCode; ++v) {
        const double e = v / double(maxCode);
        // HDR values keep their light relative to each other here; the gain
        // of the pixel's maximum brings them to the screen's range.
        const double relative = curve == Curve::pq    ? pqToNits(e) / hdrReferenceWhite
                                : curve == Curve::hlg ? hlgToScene(e)
                                                      : displayLight(curve, e);
        linear[std::size_t(v)] = float(relative);
        // Where the light is zero the gain stays 1, which avoids dividing zero by zero.
        if (hdr && relative > 0)
            gain[std::size_t(v)] = float(displayLight(curve, e) / relative);
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            matrix[r][c] = float(m[r][c]);
    return true;
}

// step counts samples, not bytes: 4 passes over a fourth channel. The output is packed, three
// bytes per pixel.
template <typename Sample>
void CodedColourTransform::convert(const Sample* in, std::size_t step, unsigned char* out,
                                   std::size_t pixels) const
{
    const unsigned char* enc = encodeTable().data();
    const float* lin = linear.data();
    const float* g = gain.empty() ? nullptr : gain.data();
    const int top = maxCode;
    const float scale = float(encodeSteps - 1);
    for (std::size_t i = 0; i < pixels; ++i, in += step, out += 3) {
        // Samples may hold values beyond the built depth; 1500 after a 10-bit build reads entry
        // 1023 instead of running past the tables.
        const int r = std::min<int>(in[0], top), gr = std::min<int>(in[1], top),
                  b = std::min<int>(in[2], top);
        float l[3] = {lin[r], lin[gr], lin[b]};
        if (g) {
            // The curves rise with the code, so the largest code marks the brightest channel. One
            // gain for all three keeps their ratios, where separate ones would shift the hue.
            const float k = g[std::max(r, std::max(gr, b))];
            l[0] *= k, l[1] *= k, l[2] *= k;
        }
        for (int c = 0; c < 3; ++c) {
            const float v = matrix[c][0] * l[0] + matrix[c][1] * l[1] + matrix[c][2] * l[2];
            // Colours outside sRGB leave the matrix below 0 or above 1; the clamp also bounds the
            // index to 0 through 16383.
            out[c] = enc[std::lrint(std::clamp(v, 0.0f, 1.0f) * scale)];
        }
    }
}

void CodedColourTransform::run(const std::uint16_t* in, std::size_t step, unsigned char* out,
                               std::size_t pixels) const
{
    convert(in, step, out, pixels);
}

// Bytes reach code 255 at most, so this overload suits a build with bits = 8. After a 10-bit
// build, 255 would count as only a quarter of the signal range.
void CodedColourTransform::run(const unsigned char* in, std::size_t step, unsigned char* out,
                               std::size_t pixels) const
{
    convert(in, step, out, pixels);
}
