// The benchmark's watch for a viewer's picture on the screen: what it takes
// for the picture and what it refuses, on screens drawn here.

#include <gtest/gtest.h>

#include <cstdint>

#include "../bench/screenpicture.h"

namespace {

// A 400 x 300 screen of the toolkit's flat grey with a bar of another grey.
Pixels canvas()
{
    Pixels p;
    p.width = 400;
    p.height = 300;
    p.rgb.assign(size_t(p.width) * p.height * 3, 0xf6);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c)
                p.rgb[(size_t(y) * p.width + x) * 3 + c] = 0xd0;
    return p;
}

// A photo's grain over a gradient, drawn in a rectangle of `screen` down to
// row `bottom` (the rest not painted yet); `seed` gives another photo.
void paint(Pixels& screen, int left, int top, int w, int h, std::uint32_t seed, int bottom = -1)
{
    std::uint32_t noise = seed;
    const int last = bottom < 0 ? top + h : bottom;
    for (int y = top; y < last; ++y)
        for (int x = left; x < left + w; ++x) {
            std::uint8_t* px = &screen.rgb[(size_t(y) * screen.width + x) * 3];
            const int base[3] = {40 + 150 * (x - left) / w, 60 + 120 * (y - top) / h,
                                 int(seed % 7) * 30};
            for (int c = 0; c < 3; ++c) {
                noise = noise * 1664525u + 1013904223u;
                px[c] = std::uint8_t(base[c] + int(noise >> 28));
            }
        }
}

TEST(ScreenPicture, FindsThePictureAloneAmongTheToolkitsFlatAreas)
{
    Pixels screen = canvas();
    paint(screen, 60, 50, 240, 180, 1);
    const ShownPicture found = findPicture(screen, 4.0 / 3);
    ASSERT_TRUE(found.found());
    // Within the cells it covers whole.
    EXPECT_GE(found.x, 60);
    EXPECT_LE(found.x, 60 + kCell);
    EXPECT_GE(found.y, 50);
    EXPECT_LE(found.y, 50 + kCell);
    EXPECT_GE(found.width, 240 - 2 * kCell);
    EXPECT_LE(found.width, 240);
    EXPECT_GE(found.height, 180 - 2 * kCell);
    EXPECT_LE(found.height, 180);
    EXPECT_FALSE(found.watched.empty());
}

TEST(ScreenPicture, RefusesABlankCanvasAndAnAreaOfOtherProportions)
{
    EXPECT_FALSE(findPicture(canvas(), 4.0 / 3).found());
    Pixels wide = canvas();
    paint(wide, 20, 50, 352, 120, 1);   // about 3 : 1, not the photo's 4 : 3
    EXPECT_FALSE(findPicture(wide, 4.0 / 3).found());
}

TEST(ScreenPicture, CountsOnlyThePictureWholeWhereItSettled)
{
    Pixels settled = canvas();
    paint(settled, 60, 50, 240, 180, 1);
    const ShownPicture picture = findPicture(settled, 4.0 / 3);
    ASSERT_TRUE(picture.found());

    struct Case
    {
        const char* what;
        Pixels screen;
        double least, most;
    };
    Pixels half = canvas(), other = canvas();
    paint(half, 60, 50, 240, 180, 1, 50 + 90);
    paint(other, 60, 50, 240, 180, 4);
    const Case cases[] = {
        {"the window mapped on its blank canvas", canvas(), 0, 0},
        {"the top half painted", half, 0.3, 0.7},
        {"another picture in its place", other, 0, 0.1},
        {"the picture itself", settled, 1, 1},
    };
    for (const Case& c : cases) {
        const double share = shownShare(picture, {c.screen});
        EXPECT_GE(share, c.least) << c.what;
        EXPECT_LE(share, c.most) << c.what;
    }
    EXPECT_EQ(shownShare(picture, {}), 0) << "no block grabbed";
}

}
