#ifndef PHOTOVIEWER_PICTURE_CODEDCOLOUR_H
#define PHOTOVIEWER_PICTURE_CODEDCOLOUR_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Colour given by code points (ITU-T H.273: colour primaries and transfer
// characteristics), as HEIF and AVIF files carry it in an nclx box instead
// of an ICC profile, and the arithmetic that brings such pixels to sRGB.
// High dynamic range transfers (PQ, HLG) are brought to the range of an
// sRGB screen with the EETF of ITU-R BT.2390 applied to max(R, G, B), with
// the diffuse white of the picture (203 cd/m², ITU-R BT.2408) at sRGB's
// white and highlights up to the mastering peak rolled off below it.

// The x, y chromaticities of three primaries and a white point.
struct Chromaticities
{
    double red[2];
    double green[2];
    double blue[2];
    double white[2];
};

// The primaries of an H.273 ColourPrimaries code point: BT.709/sRGB (1),
// BT.470 M (4), BT.601 625 (5), BT.601 525 and SMPTE 240M (6, 7),
// generic film (8), BT.2020 (9), SMPTE ST 428 (10, XYZ), DCI-P3 (11),
// Display P3 (12), EBU 3213 (22). False for others and unspecified.
bool primariesOf(int code, Chromaticities& out);

// The matrix from linear RGB in `from` to linear sRGB (D65), with a
// Bradford adaptation when the white points differ; false when the
// chromaticities are degenerate.
bool matrixToSrgb(const Chromaticities& from, double m[3][3]);

// How a transfer characteristics code point turns coded values into light.
enum class Curve
{
    srgb,      // IEC 61966-2-1; BT.709, BT.601 and BT.2020 are shown with it, as viewers show them
    gamma22,   // BT.470 M
    gamma28,   // BT.470 B/G
    linear,
    pq,        // SMPTE ST 2084, absolute light up to 10 000 cd/m²
    hlg,       // ARIB STD-B67 / BT.2100 HLG, scene light
};

// The curve of an H.273 TransferCharacteristics code point; unspecified
// (2) and absent are sRGB's. False for curves not handled (logarithmic,
// SMPTE 428 and others).
bool curveOf(int code, Curve& out);

// Diffuse white of a high dynamic range picture, shown as sRGB's white.
constexpr double hdrReferenceWhite = 203.0;   // cd/m²
// The peak assumed for a PQ picture and the display peak HLG is rendered
// for: what HDR photographs are mastered at.
constexpr double hdrAssumedPeak = 1000.0;     // cd/m²

// SMPTE ST 2084: coded value 0..1 to cd/m², and back.
double pqToNits(double e);
double nitsToPq(double nits);

// HLG's inverse OETF: coded value 0..1 to scene light 0..1.
double hlgToScene(double e);

// The BT.2390 EETF: light `nits` of a picture whose brightest light is
// `sourcePeak`, mapped onto a display whose brightest is `targetPeak`
// (both in cd/m², black at 0). Below the knee light is unchanged; above it a
// Hermite spline in the PQ domain reaches targetPeak at sourcePeak.
double bt2390(double nits, double sourcePeak, double targetPeak);

// Relative light (1 = sRGB's white) of a coded value 0..1 on `curve`,
// high dynamic range light tone mapped: PQ through the EETF from
// hdrAssumedPeak to sRGB's white, HLG first through its OOTF (system gamma
// 1.2 on a hdrAssumedPeak display) then the same. `curve` applies to
// max(R, G, B): the other channels of that pixel are scaled by the same
// gain as the maximum (see CodedColourTransform).
double displayLight(Curve curve, double e);

// Whether pixels coded with these code points are sRGB already and are to
// be left exactly as decoded: BT.709 primaries or unspecified, with an
// sRGB-like curve (sRGB, BT.709, BT.601, BT.2020 or unspecified).
bool isSrgbCoded(int primaries, int transfer);

// The conversion of pixels of `bits` bits per sample coded with `primaries`
// and `transfer` to 8-bit sRGB, built once for a picture: tables of its
// coded values, a matrix, and for high dynamic range curves a gain by
// max(R, G, B). Reentrant: one per decode, run on several threads at once.
class CodedColourTransform
{
public:
    // False when the code points are not handled (the picture is then
    // left as decoded) or bits is not 8 to 16.
    bool build(int primaries, int transfer, int bits);

    // `pixels` pixels from `in` (samples of `bits` bits, `step` samples a
    // pixel, R G B first) to 8-bit RGB at `out` (3 bytes a pixel).
    void run(const std::uint16_t* in, std::size_t step, unsigned char* out,
             std::size_t pixels) const;
    void run(const unsigned char* in, std::size_t step, unsigned char* out,
             std::size_t pixels) const;

private:
    template <typename Sample>
    void convert(const Sample* in, std::size_t step, unsigned char* out, std::size_t pixels) const;

    std::vector<float> linear;   // by coded value: relative light, not tone mapped
    std::vector<float> gain;     // by coded value of max(R, G, B); empty for SDR curves
    float matrix[3][3] = {};
    int maxCode = 0;
};

#endif
