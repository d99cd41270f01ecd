// The arithmetic of colour given by code points: primaries to sRGB, the
// transfer curves, and the tone curve that brings HDR light to sRGB.

#include <cmath>

#include <gtest/gtest.h>

#include "picture/colour/codedcolour.h"

TEST(CodedColour, PrimariesToSrgbKeepWhiteAndMatchKnownMatrices)
{
    // BT.2020 to BT.709 (ITU-R BT.2087): the published matrix.
    Chromaticities c{};
    double m[3][3];
    ASSERT_TRUE(primariesOf(9, c));
    ASSERT_TRUE(matrixToSrgb(c, m));
    const double bt2087[3][3] = {{1.6605, -0.5876, -0.0728},
                                 {-0.1246, 1.1329, -0.0083},
                                 {-0.0182, -0.1006, 1.1187}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m[r][k], bt2087[r][k], 0.0006) << r << k;
    // Every space handled keeps white white (rows sum to 1), sRGB is the identity.
    for (int code : {1, 4, 5, 6, 7, 8, 9, 11, 12, 22}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(primariesOf(code, c));
        ASSERT_TRUE(matrixToSrgb(c, m));
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(m[r][0] + m[r][1] + m[r][2], 1.0, 1e-6);
        if (code == 1) {
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(m[r][k], r == k, 1e-9);
        }
    }
    // Display P3's pure red lies outside sRGB: more than all of sRGB's red.
    ASSERT_TRUE(primariesOf(12, c));
    ASSERT_TRUE(matrixToSrgb(c, m));
    EXPECT_GT(m[0][0], 1.2);
    EXPECT_LT(m[1][0], 0);
    for (int code : {0, 2, 3, 10, 13, 23, 255})
        EXPECT_FALSE(primariesOf(code, c)) << code;
    const Chromaticities degenerate = {{0.3, 0.3}, {0.3, 0.3}, {0.3, 0.3}, {0.3127, 0.329}};
    EXPECT_FALSE(matrixToSrgb(degenerate, m));
}

TEST(CodedColour, TransferCurves)
{
    Curve curve = Curve::linear;
    for (int code : {1, 2, 6, 13, 14, 15}) {
        ASSERT_TRUE(curveOf(code, curve)) << code;
        EXPECT_EQ(curve, Curve::srgb) << code;
    }
    ASSERT_TRUE(curveOf(16, curve));
    EXPECT_EQ(curve, Curve::pq);
    ASSERT_TRUE(curveOf(18, curve));
    EXPECT_EQ(curve, Curve::hlg);
    for (int code : {0, 3, 7, 9, 10, 17, 19})
        EXPECT_FALSE(curveOf(code, curve)) << code;

    EXPECT_NEAR(displayLight(Curve::srgb, 0.5), 0.21404, 1e-5);
    EXPECT_NEAR(displayLight(Curve::gamma22, 0.5), std::pow(0.5, 2.2), 1e-12);
    EXPECT_NEAR(displayLight(Curve::gamma28, 0.5), std::pow(0.5, 2.8), 1e-12);
    EXPECT_DOUBLE_EQ(displayLight(Curve::linear, 0.25), 0.25);

    EXPECT_TRUE(isSrgbCoded(1, 13));
    EXPECT_TRUE(isSrgbCoded(2, 2));
    EXPECT_TRUE(isSrgbCoded(1, 1));
    EXPECT_FALSE(isSrgbCoded(12, 13));
    EXPECT_FALSE(isSrgbCoded(9, 16));
    EXPECT_FALSE(isSrgbCoded(1, 4));
}

TEST(CodedColour, PqAndHlgCurves)
{
    // SMPTE ST 2084's own points: 0, 100 and 10 000 cd/m².
    EXPECT_DOUBLE_EQ(pqToNits(0), 0);
    EXPECT_NEAR(pqToNits(1), 10000, 1e-6);
    EXPECT_NEAR(nitsToPq(100), 0.50808, 1e-5);
    EXPECT_NEAR(nitsToPq(203), 0.58069, 1e-4);
    for (double nits : {0.01, 1.0, 80.0, 203.0, 1000.0, 4000.0})
        EXPECT_NEAR(pqToNits(nitsToPq(nits)), nits, nits * 1e-9) << nits;
    // HLG: the two pieces meet at 1/12 for 0.5; 1 is scene white.
    EXPECT_NEAR(hlgToScene(0.5), 1.0 / 12, 1e-12);
    EXPECT_NEAR(hlgToScene(1.0), 1.0, 1e-6);
    EXPECT_NEAR(hlgToScene(0.5 + 1e-9), 1.0 / 12, 1e-6);
}

TEST(CodedColour, Bt2390KeepsShadowsAndRollsHighlightsOffToThePeak)
{
    const double source = 1000, target = 203;
    // Below the knee light is unchanged.
    for (double nits : {0.0, 0.5, 5.0, 40.0})
        EXPECT_NEAR(bt2390(nits, source, target), nits, 1e-9) << nits;
    // The peak reaches the target's peak, beyond it stays there.
    EXPECT_NEAR(bt2390(source, source, target), target, 1e-6);
    EXPECT_NEAR(bt2390(4000, source, target), target, 1e-6);
    // Monotonic and continuous, never above the target.
    double previous = 0;
    for (double nits = 1; nits <= source; nits *= 1.01) {
        const double out = bt2390(nits, source, target);
        EXPECT_GE(out, previous - 1e-9) << nits;
        EXPECT_LE(out, target + 1e-9);
        EXPECT_LT(out - previous, 0.05 * nits + 1) << nits;
        previous = out;
    }
    // Nothing to do when the display is as bright as the picture.
    EXPECT_DOUBLE_EQ(bt2390(500, 1000, 1000), 500);

    // Relative to sRGB's white: PQ at the reference white comes a little
    // under white, its peak at white; HLG's nominal white (0.75) near it.
    const double white = displayLight(Curve::pq, nitsToPq(hdrReferenceWhite));
    EXPECT_GT(white, 0.75);
    EXPECT_LT(white, 1.0);
    EXPECT_NEAR(displayLight(Curve::pq, nitsToPq(hdrAssumedPeak)), 1.0, 1e-6);
    EXPECT_NEAR(displayLight(Curve::pq, 1.0), 1.0, 1e-6);
    EXPECT_GT(displayLight(Curve::hlg, 0.75), 0.75);
    EXPECT_NEAR(displayLight(Curve::hlg, 1.0), 1.0, 1e-6);
}

TEST(CodedColourTransform, ConvertsWhiteBlackAndWideColours)
{
    CodedColourTransform t;
    ASSERT_TRUE(t.build(12, 13, 8));   // Display P3
    const unsigned char in[] = {255, 255, 255, 0, 0, 0, 255, 0, 0, 128, 128, 128};
    unsigned char out[12];
    t.run(in, 3, out, 4);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], in[i]) << i;
    // P3's red: sRGB's red, the others clipped at 0.
    EXPECT_EQ(out[6], 255);
    EXPECT_EQ(out[7], 0);
    EXPECT_EQ(out[8], 0);
    for (int i = 9; i < 12; ++i)
        EXPECT_NEAR(out[i], 128, 1) << i;

    // 10-bit samples, 4 a pixel (alpha beside them ignored), white PQ at
    // the peak and the reference white.
    ASSERT_TRUE(t.build(9, 16, 10));
    const int peak = int(std::lround(nitsToPq(hdrAssumedPeak) * 1023));
    const int white = int(std::lround(nitsToPq(hdrReferenceWhite) * 1023));
    const std::uint16_t deep[] = {std::uint16_t(peak), std::uint16_t(peak), std::uint16_t(peak), 7,
                                  std::uint16_t(white), std::uint16_t(white), std::uint16_t(white), 7,
                                  1023, 1023, 1023, 7};
    unsigned char o[9];
    t.run(deep, 4, o, 3);
    EXPECT_GE(o[0], 254);
    EXPECT_LT(o[3], o[0]);
    EXPECT_GT(o[3], 200);
    EXPECT_EQ(o[3], o[4]);
    EXPECT_GE(o[6], 254);

    EXPECT_FALSE(t.build(9, 17, 10));   // SMPTE 428's curve
    EXPECT_FALSE(t.build(3, 13, 8));    // reserved primaries
    EXPECT_FALSE(t.build(12, 13, 7));
}
