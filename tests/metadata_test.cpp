// The metadata readers and the pixel work of a picture's finishing, on
// bytes and pictures made here: no display.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <zlib.h>

#include "picture/colour/colourprofile.h"
#include "picture/metadata/exif.h"
#include "picture/metadata/metadata.h"
#include "picture/metadata/orientation.h"
#include "picture/colour/transparency.h"
#include "picture/warnings.h"

namespace {

using Bytes = std::vector<unsigned char>;

void append(Bytes& out, std::initializer_list<unsigned> bytes)
{
    for (unsigned b : bytes)
        out.push_back(static_cast<unsigned char>(b));
}

// The length counts its own two bytes but not the marker's: the 32-byte body of exifWithEntry
// gives 34. A body above 65533 bytes would wrap the field round.
Bytes segment(unsigned char marker, const Bytes& body)
{
    Bytes out = {0xff, marker, static_cast<unsigned char>((body.size() + 2) >> 8),
                 static_cast<unsigned char>(body.size() + 2)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// "Exif\0\0" and a big-endian TIFF whose IFD0 holds one entry.
Bytes exifWithEntry(std::uint16_t tag, std::uint16_t type, std::uint16_t value)
{
    // TIFF offsets count from the "MM", so the IFD at 8 follows the header at once. The value
    // fills the first two of the entry's four value bytes, where a big-endian SHORT belongs: read
    // as a LONG (type 4), a 6 there would be 0x00060000.
    return {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
            static_cast<unsigned char>(tag >> 8), static_cast<unsigned char>(tag), 0,
            static_cast<unsigned char>(type), 0, 0, 0, 1,
            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value), 0, 0,
            0, 0, 0, 0};
}

Bytes jpeg(const std::vector<Bytes>& segments)
{
    Bytes out = {0xff, 0xd8};
    for (const Bytes& s : segments)
        out.insert(out.end(), s.begin(), s.end());
    append(out, {0xff, 0xd9});
    return out;
}

// Each case goes through both exifOrientation and readJpegMetadata, which must agree. 0 stands for
// no usable orientation, whether the tag is absent, of the wrong type or outside 1 to 8.
TEST(Metadata, OrientationFromExif)
{
    const struct
    {
        const char* what;
        Bytes data;
        int expected;
    } cases[] = {
        {"orientation 6", jpeg({segment(0xe1, exifWithEntry(0x112, 3, 6))}), 6},
        {"orientation 8 after a JFIF segment",
         jpeg({segment(0xe0, {'J', 'F', 'I', 'F', 0}), segment(0xe1, exifWithEntry(0x112, 3, 8))}),
         8},
        {"out of range", jpeg({segment(0xe1, exifWithEntry(0x112, 3, 9))}), 0},
        {"zero", jpeg({segment(0xe1, exifWithEntry(0x112, 3, 0))}), 0},
        {"not a SHORT", jpeg({segment(0xe1, exifWithEntry(0x112, 4, 6))}), 0},
        {"no orientation", jpeg({segment(0xe1, exifWithEntry(0x110, 3, 6))}), 0},
        {"no Exif", jpeg({}), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exifOrientation(c.data.data(), c.data.size()), c.expected) << c.what;
        EXPECT_EQ(readJpegMetadata(MemorySource(c.data.data(), c.data.size())).orientation,
                  c.expected)
            << c.what;
    }
    // Every truncation of a good one is refused without reading past it.
    const Bytes good = jpeg({segment(0xe1, exifWithEntry(0x112, 3, 6))});
    // The bound leaves out the end marker: `good` has 40 bytes, and from 38 on the whole Exif
    // segment is there, so 6 would be a right answer.
    for (std::size_t n = 0; n < good.size() - 2; ++n) {
        // A copy of its own ends its memory at the cut, so that a memory checker can catch a read
        // past it, which a smaller length given over `good` would hide.
        const Bytes cut(good.begin(), good.begin() + long(n));
        EXPECT_EQ(readJpegMetadata(MemorySource(cut.data(), cut.size())).orientation, 0) << n;
    }
}

// After the 12-byte identifier come the part's number, counted from 1, and the number of parts, a
// byte each; the profile's bytes start at offset 14 of the body.
Bytes iccSegment(int sequence, int count, const Bytes& part)
{
    Bytes body = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0,
                  static_cast<unsigned char>(sequence), static_cast<unsigned char>(count)};
    body.insert(body.end(), part.begin(), part.end());
    return segment(0xe2, body);
}

// The profile comes back whole or not at all: a gap, a repeated number, counts that differ or a
// number of 0 must give an empty result, not the parts that could be read.
TEST(Metadata, ProfileSegmentsAreJoinedInTheirOrder)
{
    const Bytes a = {1, 2, 3}, b = {4, 5}, c = {6};
    const struct
    {
        const char* what;
        Bytes data;
        Bytes expected;
    } cases[] = {
        {"in order", jpeg({iccSegment(1, 3, a), iccSegment(2, 3, b), iccSegment(3, 3, c)}),
         {1, 2, 3, 4, 5, 6}},
        {"out of order", jpeg({iccSegment(3, 3, c), iccSegment(1, 3, a), iccSegment(2, 3, b)}),
         {1, 2, 3, 4, 5, 6}},
        {"one missing", jpeg({iccSegment(1, 3, a), iccSegment(3, 3, c)}), {}},
        {"twice the same", jpeg({iccSegment(1, 2, a), iccSegment(1, 2, b)}), {}},
        {"counts disagree", jpeg({iccSegment(1, 2, a), iccSegment(2, 3, b)}), {}},
        {"sequence zero", jpeg({iccSegment(0, 1, a)}), {}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(readJpegMetadata(MemorySource(k.data.data(), k.data.size())).icc, k.expected)
            << k.what;
}

// Unlike a JPEG segment's, the length here counts the body alone, without the type or the CRC.
// `type` must have at least four characters.
Bytes pngChunk(const char* type, const Bytes& body)
{
    Bytes out = {static_cast<unsigned char>(body.size() >> 24),
                 static_cast<unsigned char>(body.size() >> 16),
                 static_cast<unsigned char>(body.size() >> 8), static_cast<unsigned char>(body.size())};
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(type[i]));
    out.insert(out.end(), body.begin(), body.end());
    append(out, {0, 0, 0, 0});   // the CRC is not read
    return out;
}

Bytes png(const std::vector<Bytes>& chunks)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const Bytes& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

TEST(Metadata, PngColourChunks)
{
    Bytes profile(600);
    for (std::size_t i = 0; i < profile.size(); ++i)
        profile[i] = static_cast<unsigned char>(i * 7);
    Bytes packed(compressBound(uLong(profile.size())));
    // Goes in as the room in the buffer, compressBound's worst case, and comes out as the bytes
    // written, to which the buffer is then cut.
    uLongf packedSize = uLongf(packed.size());
    ASSERT_EQ(compress(packed.data(), &packedSize, profile.data(), uLong(profile.size())), Z_OK);
    packed.resize(packedSize);
    Bytes iccp = {'I', 'C', 'C', 0, 0};
    iccp.insert(iccp.end(), packed.begin(), packed.end());

    const Bytes gama = {0, 0, 0xd9, 0x04};   // 55556
    Bytes chrm;
    // White, red, green and blue, x before y, each times 100000: 31270 is 0.3127. The checks below
    // take the first and the last of the eight, so a reader off by one value fails.
    for (std::uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u})
        append(chrm, {(v >> 24) & 0xff, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff});

    const Bytes withAll = png({pngChunk("IHDR", Bytes(13)), pngChunk("gAMA", gama),
                               pngChunk("cHRM", chrm), pngChunk("iCCP", iccp),
                               pngChunk("IDAT", Bytes(4))});
    PictureMetadata m = readPngMetadata(MemorySource(withAll.data(), withAll.size()));
    EXPECT_EQ(m.icc, profile);
    EXPECT_NEAR(m.gamma, 0.55556, 1e-9);
    ASSERT_TRUE(m.hasChromaticities);
    EXPECT_NEAR(m.white[0], 0.3127, 1e-9);
    EXPECT_NEAR(m.blue[1], 0.06, 1e-9);
    EXPECT_FALSE(m.srgb);

    // Damaged compressed data, chunks after the image data, an sRGB chunk.
    Bytes broken = iccp;
    // A zlib stream ends in a four-byte checksum, so this cut takes that alone and all 600 bytes
    // can still be inflated. The reader must see the stream's end before it accepts the profile.
    broken.resize(broken.size() - 4);
    const Bytes damaged = png({pngChunk("iCCP", broken)});
    EXPECT_TRUE(readPngMetadata(MemorySource(damaged.data(), damaged.size())).icc.empty());
    // PNG wants gAMA before the image data; one found after it is not taken, and gamma stays 0.
    const Bytes late = png({pngChunk("IDAT", Bytes(4)), pngChunk("gAMA", gama)});
    EXPECT_EQ(readPngMetadata(MemorySource(late.data(), late.size())).gamma, 0);
    const Bytes srgb = png({pngChunk("sRGB", {0})});
    EXPECT_TRUE(readPngMetadata(MemorySource(srgb.data(), srgb.size())).srgb);
}

// Takes over `p` and closes it, so a caller can pass a newly made profile straight in but must not
// use it afterwards.
Bytes profileBytes(cmsHPROFILE p)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    Bytes out(size);
    cmsSaveProfileToMem(p, out.data(), &size);
    cmsCloseProfile(p);
    return out;
}

TEST(Colour, MatrixShaperAgreesWithLittleCmsAndSrgbIsLeftAlone)
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE adobe = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    // 563/256 is 2.19921875, the gamma of Adobe RGB. One curve serves the three channels, so it is
    // freed once, after the profile has been saved.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const Bytes adobeIcc = profileBytes(cmsCreateRGBProfile(&d65, &adobe, curves));
    cmsFreeToneCurve(curve);
    const Bytes srgbIcc = profileBytes(cmsCreate_sRGBProfile());

    // Every 8th level of each channel.
    Bytes pixels;
    for (int r = 0; r < 256; r += 8)
        for (int g = 0; g < 256; g += 8)
            for (int b = 0; b < 256; b += 8)
                append(pixels, {unsigned(r), unsigned(g), unsigned(b)});
    Bytes ours = pixels, theirs = pixels;
    ASSERT_TRUE(convertPixels(ours.data(), ours.size() / 3, adobeIcc));
    cmsHPROFILE in = cmsOpenProfileFromMem(adobeIcc.data(), cmsUInt32Number(adobeIcc.size()));
    cmsHPROFILE out = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    cmsDoTransform(t, theirs.data(), theirs.data(), cmsUInt32Number(theirs.size() / 3));
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
    // One level a sample is allowed for rounding. The next check makes sure that this profile
    // changes the pixels at all, without which the agreement would prove little.
    EXPECT_LE(worst, 1);
    EXPECT_NE(ours, pixels);

    EXPECT_TRUE(isSrgbProfile(srgbIcc));
    EXPECT_FALSE(isSrgbProfile(adobeIcc));
    Bytes same = pixels;
    ASSERT_TRUE(convertPixels(same.data(), same.size() / 3, srgbIcc));
    EXPECT_EQ(same, pixels);

    // Damaged: cut short, or its header's size a lie.
    Bytes cut(adobeIcc.begin(), adobeIcc.begin() + 200);
    // The 200 bytes keep the whole 128-byte header, whose size field still gives the full length.
    // Refusal must leave the pixels as they were, although the conversion works in place.
    Bytes untouched = pixels;
    EXPECT_FALSE(convertPixels(untouched.data(), untouched.size() / 3, cut));
    EXPECT_FALSE(isSrgbProfile(cut));
    EXPECT_EQ(untouched, pixels);
}

// A matrix-shaper profile whose conversion to sRGB is `toSrgb`, a matrix
// on linear values, with a gamma of 1: its colorants are sRGB's through it.
Bytes colorantProfile(const double toSrgb[3][3])
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                     cmsSigBlueColorantTag};
    double m[3][3];
    for (int c = 0; c < 3; ++c) {
        // Column c of m is the XYZ of sRGB's channel c. The pointer belongs to the profile, so the
        // numbers are copied out before it is closed.
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb, tags[c]));
        m[0][c] = xyz->X;
        m[1][c] = xyz->Y;
        m[2][c] = xyz->Z;
    }
    cmsCloseProfile(srgb);
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE p = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(linear);
    // Replaces the colorants by the product of m, sRGB's own, and toSrgb. Converting to sRGB
    // multiplies by the inverse of m, which leaves toSrgb: its column c is what channel c alone
    // turns into.
    for (int c = 0; c < 3; ++c) {
        cmsCIEXYZ xyz = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            xyz.X += m[0][k] * toSrgb[k][c];
            xyz.Y += m[1][k] * toSrgb[k][c];
            xyz.Z += m[2][k] * toSrgb[k][c];
        }
        cmsWriteTag(p, tags[c], &xyz);
    }
    return profileBytes(p);
}

// The largest entries the converter accepts, in rows that sum far past
// what 32-bit arithmetic holds: lit pixels come out saturated, never
// wrapped round to black.
TEST(Colour, ExtremeColorantsSaturateInsteadOfOverflowing)
{
    // Rows are output channels, columns input channels. White sums to 47.7 in the first row and
    // -47.7 in the third; one lit channel still gives 15.9, far above 1, so it saturates too.
    const double positive[3][3] = {{15.9, 15.9, 15.9}, {0, 1, 0}, {-15.9, -15.9, -15.9}};
    const Bytes icc = colorantProfile(positive);
    // Black, white and each channel or pair saturated: linear 0 or 1 under
    // any transfer curve, so that what comes out is the matrix's alone.
    const Bytes pixels = {255, 255, 255, 255, 255, 0, 255, 0, 255, 0, 255, 255,
                          255, 0,   0,   0,   255, 0, 0,   0, 255, 0, 0,   0};
    Bytes ours = pixels;
    ASSERT_TRUE(convertPixels(ours.data(), ours.size() / 3, icc));
    for (std::size_t i = 0; i + 3 <= pixels.size(); i += 3) {
        const bool lit = pixels[i] || pixels[i + 1] || pixels[i + 2];
        EXPECT_EQ(ours[i], lit ? 255 : 0) << i / 3;        // the first row's sum, saturated
        EXPECT_EQ(ours[i + 1], pixels[i + 1]) << i / 3;    // the identity row
        EXPECT_EQ(ours[i + 2], 0) << i / 3;                // the third's, clipped at black
    }
}

// Red holds x and green y, so a pixel names the place it was stored at. With a byte a coordinate,
// no side may exceed 256.
wxImage numbered(int w, int h)
{
    wxImage image(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x), static_cast<unsigned char>(y), 7);
    return image;
}

// The size and the place of one corner tell the eight orientations apart: 1 and 5 both leave the
// corner at (0, 0), but 5 makes the picture 3 x 5. 0 and 9 are out of range and must turn nothing.
TEST(Orientation, EachOrientationTurnsThePictureUpright)
{
    // Where the stored top-left pixel lands, and the upright size, for a 5 x 3 picture.
    const struct
    {
        int orientation;
        wxSize size;
        wxPoint topLeftGoesTo;
    } cases[] = {{1, {5, 3}, {0, 0}}, {2, {5, 3}, {4, 0}}, {3, {5, 3}, {4, 2}},
                 {4, {5, 3}, {0, 2}}, {5, {3, 5}, {0, 0}}, {6, {3, 5}, {2, 0}},
                 {7, {3, 5}, {2, 4}}, {8, {3, 5}, {0, 4}}, {0, {5, 3}, {0, 0}},
                 {9, {5, 3}, {0, 0}}};
    for (const auto& c : cases) {
        wxImage image = numbered(5, 3);
        // Gives the picture an alpha channel, which the per-pixel call below needs. Only the
        // corner's alpha is set, and only the corner's is checked.
        image.SetAlpha();
        image.SetAlpha(0, 0, 42);
        applyOrientation(image, c.orientation);
        ASSERT_EQ(image.GetSize(), c.size) << c.orientation;
        const wxPoint p = c.topLeftGoesTo;
        EXPECT_EQ(image.GetRed(p.x, p.y), 0) << c.orientation;
        EXPECT_EQ(image.GetGreen(p.x, p.y), 0) << c.orientation;
        ASSERT_TRUE(image.HasAlpha());
        EXPECT_EQ(image.GetAlpha(p.x, p.y), 42) << c.orientation;
    }
}

TEST(Transparency, TheMaskBecomesAlphaAndHiddenPixelsTakeTheirNeighboursColour)
{
    wxImage image(4, 1, false);
    image.SetRGB(0, 0, 255, 0, 255);
    image.SetRGB(1, 0, 10, 20, 30);
    image.SetRGB(2, 0, 255, 0, 255);
    image.SetRGB(3, 0, 255, 0, 255);
    image.SetMaskColour(255, 0, 255);
    maskToAlpha(image);
    EXPECT_FALSE(image.HasMask());
    ASSERT_TRUE(image.HasAlpha());
    // Pixel 3 has only a hidden pixel beside it, so the colour of pixel 1 must pass beyond pixel 2
    // to reach it.
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(image.GetAlpha(x, 0), x == 1 ? 255 : 0) << x;
        EXPECT_EQ(image.GetRed(x, 0), 10) << x;
        EXPECT_EQ(image.GetBlue(x, 0), 30) << x;
    }
}

// The first two texts concern only the colour profile, which leaves the pixels whole; the other
// two report image data that is damaged or could not be read.
TEST(DecoderWarnings, OnlyThoseAboutGoodPicturesAreBenign)
{
    EXPECT_TRUE(isBenignDecoderWarning("iCCP: known incorrect sRGB profile"));
    EXPECT_TRUE(isBenignDecoderWarning("iCCP: cHRM chunk does not match sRGB"));
    EXPECT_FALSE(isBenignDecoderWarning("IDAT: CRC error"));
    EXPECT_FALSE(isBenignDecoderWarning("Read Error"));
}

}  // namespace
