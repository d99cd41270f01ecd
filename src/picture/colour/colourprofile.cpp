#include "picture/colour/colourprofile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>

#include <lcms2.h>

#include "picture/reduce/rows.h"

namespace {

struct ProfileCloser
{
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter
{
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

// Little CMS reports a damaged profile through this; a damaged profile is
// left alone, silently.
void ignoreCmsError(cmsContext, cmsUInt32Number, const char*) {}

cmsContext context()
{
    static const cmsContext ctx = [] {
        cmsContext c = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(c, ignoreCmsError);
        return c;
    }();
    return ctx;
}

double srgbEncode(double linear)
{
    linear = std::clamp(linear, 0.0, 1.0);
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// sRGB's 8-bit levels for linear light in 1/16383 steps, made once: small
// enough to stay in the first-level cache, fine enough that no level is
// missed (near black a step is a fifth of a level).
constexpr int encodeSteps = 16384;

const std::vector<unsigned char>& srgbTable()
{
    static const std::vector<unsigned char> table = [] {
        std::vector<unsigned char> t(encodeSteps);
        for (int i = 0; i < encodeSteps; ++i)
            t[i] = static_cast<unsigned char>(
                std::lround(255 * srgbEncode(i / double(encodeSteps - 1))));
        return t;
    }();
    return table;
}

// The colorant matrix (RGB to XYZ, D50) of a matrix-shaper profile.
bool colorants(cmsHPROFILE p, double m[3][3])
{
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                     cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tags[c]));
        if (!xyz)
            return false;
        m[0][c] = xyz->X;
        m[1][c] = xyz->Y;
        m[2][c] = xyz->Z;
    }
    return true;
}

bool invert(const double m[3][3], double out[3][3])
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (!(std::fabs(det) > 1e-9))
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}

// A matrix-shaper profile to sRGB as three tables and a matrix: decode
// each channel to linear light, mix, encode for sRGB. Little CMS's general
// transform takes about 20 ns a pixel; this takes a few, which keeps a
// 12-megapixel photo's conversion to a fraction of its decoding.
class MatrixShaper
{
public:
    // An entry's largest magnitude: its products stay far within 64 bits,
    // and a profile that scales light by more is no picture.
    static constexpr double maxEntry = 65536;

    bool build(cmsHPROFILE in)
    {
        if (!cmsIsMatrixShaper(in) || cmsGetColorSpace(in) != cmsSigRgbData)
            return false;
        Profile srgb(cmsCreate_sRGBProfileTHR(context()));
        double mIn[3][3], mOut[3][3], inverse[3][3];
        if (!srgb || !colorants(in, mIn) || !colorants(srgb.get(), mOut) || !invert(mOut, inverse))
            return false;
        const cmsTagSignature trcs[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
        for (int c = 0; c < 3; ++c) {
            const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(in, trcs[c]));
            if (!curve)
                return false;
            for (int v = 0; v < 256; ++v) {
                const double linear = cmsEvalToneCurveFloat(curve, float(v / 255.0));
                lin[c][v] = static_cast<std::uint16_t>(
                    std::lround(std::clamp(linear, 0.0, 1.0) * (encodeSteps - 1)));
            }
        }
        identity = true;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int k = 0; k < 3; ++k)
                    sum += inverse[r][k] * mIn[k][c];
                // Any finite matrix is run here, saturating: Little CMS's
                // own 8-bit transform, in fixed point, overflows on a row
                // past 16 and turns white to black.
                if (!std::isfinite(sum) || std::fabs(sum) > maxEntry)
                    return false;
                matrix[r][c] = std::lround(sum * 4096);
                identity = identity && std::fabs(sum - (r == c)) < 0.002;
            }
        encode = srgbTable().data();
        // sRGB under another name: every level comes back as it was.
        for (int c = 0; c < 3 && identity; ++c)
            for (int v = 0; v < 256 && identity; ++v)
                identity = encode[lin[c][v]] == v;
        return true;
    }

    bool isIdentity() const { return identity; }

    void run(unsigned char* p, std::size_t pixels) const
    {
        const unsigned char* enc = encode;
        for (std::size_t i = 0; i < pixels; ++i, p += 3) {
            // In 64 bits: build() admits entries up to maxEntry (2^28 here)
            // and a level is up to encodeSteps - 1, so a row of three such
            // products reaches 1.3e13, and already 3.2e9 with entries of 16,
            // past a 32-bit int once they pass 10.7.
            const std::int64_t r = lin[0][p[0]], g = lin[1][p[1]], b = lin[2][p[2]];
            for (int c = 0; c < 3; ++c) {
                const std::int64_t v =
                    (matrix[c][0] * r + matrix[c][1] * g + matrix[c][2] * b + 2048) / 4096;
                p[c] = enc[std::clamp<std::int64_t>(v, 0, encodeSteps - 1)];
            }
        }
    }

private:
    std::uint16_t lin[3][256] = {};
    std::int64_t matrix[3][3] = {};
    const unsigned char* encode = nullptr;
    bool identity = false;
};

Profile openProfile(const std::vector<unsigned char>& icc)
{
    if (icc.size() < 132)
        return Profile();
    return Profile(cmsOpenProfileFromMemTHR(context(), icc.data(), cmsUInt32Number(icc.size())));
}

// Converts with `in`; false when it cannot be used.
bool convertWith(cmsHPROFILE in, unsigned char* rgb, std::size_t pixels, std::size_t rowPixels)
{
    if (!in || cmsGetColorSpace(in) != cmsSigRgbData)
        return false;
    // About a megapixel for each thread.
    constexpr std::size_t perThread = std::size_t{1} << 20;
    MatrixShaper shaper;
    if (shaper.build(in)) {
        if (!shaper.isIdentity())
            parallelRows(pixels, perThread, [&](std::size_t first, std::size_t last) {
                shaper.run(rgb + 3 * first, last - first);
            });
        return true;
    }
    // Profiles made of tables: Little CMS's own transform, a row at a time.
    Profile srgb(cmsCreate_sRGBProfileTHR(context()));
    Transform transform(cmsCreateTransformTHR(context(), in, TYPE_RGB_8, srgb.get(), TYPE_RGB_8,
                                              INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
    if (!transform)
        return false;
    // Without its cache (cmsFLAGS_NOCACHE) a transform may run on several threads.
    const std::size_t rows = (pixels + rowPixels - 1) / rowPixels;
    parallelRows(rows, std::max<std::size_t>(1, perThread / rowPixels),
                 [&](std::size_t first, std::size_t last) {
                     for (std::size_t row = first; row < last; ++row) {
                         const std::size_t at = row * rowPixels;
                         const std::size_t n = std::min(rowPixels, pixels - at);
                         cmsDoTransform(transform.get(), rgb + 3 * at, rgb + 3 * at,
                                        cmsUInt32Number(n));
                     }
                 });
    return true;
}

// The profile that PNG's gAMA and cHRM describe; none when they say sRGB
// or say nothing.
Profile pngProfile(const PictureMetadata& meta)
{
    const bool gammaGiven = meta.gamma > 0;
    if (!gammaGiven && !meta.hasChromaticities)
        return Profile();
    // What sRGB pictures are written with (1/2.2 and sRGB's chromaticities,
    // or either alone): nothing to convert.
    const auto near = [](const double* xy, double x, double y) {
        return std::fabs(xy[0] - x) < 0.0005 && std::fabs(xy[1] - y) < 0.0005;
    };
    const bool srgbGamma = !gammaGiven || std::fabs(meta.gamma - 1 / 2.2) <= 0.0005;
    const bool srgbPrimaries =
        !meta.hasChromaticities ||
        (near(meta.white, 0.3127, 0.3290) && near(meta.red, 0.64, 0.33) &&
         near(meta.green, 0.30, 0.60) && near(meta.blue, 0.15, 0.06));
    if (srgbGamma && srgbPrimaries)
        return Profile();
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    if (meta.hasChromaticities) {
        white = {meta.white[0], meta.white[1], 1.0};
        primaries = {{meta.red[0], meta.red[1], 1.0},
                     {meta.green[0], meta.green[1], 1.0},
                     {meta.blue[0], meta.blue[1], 1.0}};
        const cmsCIExyY* points[] = {&white, &primaries.Red, &primaries.Green, &primaries.Blue};
        const bool valid = std::all_of(std::begin(points), std::end(points), [](const cmsCIExyY* c) {
            return c->x > 0 && c->y > 0 && c->x + c->y <= 1.0001;
        });
        if (!valid)
            return Profile();   // damaged chromaticities: as decoded
    }
    // An exponent of 1/2.2 is what sRGB pictures are written with: their
    // curve is sRGB's.
    cmsToneCurve* curve = nullptr;
    if (gammaGiven && std::fabs(meta.gamma - 1 / 2.2) > 0.0005) {
        if (meta.gamma < 0.05 || meta.gamma > 20)
            return Profile();
        curve = cmsBuildGamma(context(), 1 / meta.gamma);
    } else {
        const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        curve = cmsBuildParametricToneCurve(context(), 4, srgb);
    }
    if (!curve)
        return Profile();
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Profile p(cmsCreateRGBProfileTHR(context(), &white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return p;
}

}  // namespace

bool convertPixels(unsigned char* rgb, std::size_t pixels, const std::vector<unsigned char>& icc)
{
    Profile in = openProfile(icc);
    return in && convertWith(in.get(), rgb, pixels, 4096);
}

bool isSrgbProfile(const std::vector<unsigned char>& icc)
{
    Profile in = openProfile(icc);
    MatrixShaper shaper;
    return in && cmsGetColorSpace(in.get()) == cmsSigRgbData && shaper.build(in.get()) &&
           shaper.isIdentity();
}

void convertToSrgb(wxImage& image, const PictureMetadata& meta)
{
    if (!image.IsOk() || meta.srgb)
        return;
    const std::size_t pixels = std::size_t(image.GetWidth()) * image.GetHeight();
    if (!meta.icc.empty()) {
        Profile in = openProfile(meta.icc);
        if (in)
            convertWith(in.get(), image.GetData(), pixels, std::size_t(image.GetWidth()));
        return;
    }
    Profile in = pngProfile(meta);
    if (in)
        convertWith(in.get(), image.GetData(), pixels, std::size_t(image.GetWidth()));
}
