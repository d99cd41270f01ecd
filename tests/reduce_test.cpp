#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include <wx/image.h>

#include "imageshow.h"
#include "picture/reduce/reduce.h"

namespace {

// Random colours so that any difference of rounding shows; with alpha, a
// band of fully transparent columns (boxes whose weights sum to nothing)
// beside random alpha that holds 0 and 255 too.
wxImage randomPicture(int width, int height, bool alpha, unsigned seed)
{
    wxImage picture(width, height, false);
    std::mt19937 random(seed);
    unsigned char* rgb = picture.GetData();
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
    for (std::size_t i = 0; i < bytes; i += 3) {
        const std::uint32_t r = random();
        rgb[i] = static_cast<unsigned char>(r);
        rgb[i + 1] = static_cast<unsigned char>(r >> 8);
        rgb[i + 2] = static_cast<unsigned char>(r >> 16);
    }
    if (alpha) {
        picture.SetAlpha();
        unsigned char* a = picture.GetAlpha();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t r = random();
                const std::uint32_t kind = (r >> 8) & 7;
                const unsigned char v = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<unsigned char>(r);
                a[std::size_t(y) * std::size_t(width) + std::size_t(x)] = x < width / 4 ? 0 : v;
            }
    }
    return picture;
}

// Where two pictures first differ, or empty when they are the same to the byte.
std::string difference(const wxImage& got, const wxImage& want)
{
    if (got.GetSize() != want.GetSize())
        return "size " + std::to_string(got.GetWidth()) + "x" + std::to_string(got.GetHeight());
    if (got.HasAlpha() != want.HasAlpha())
        return "alpha present or not";
    const std::size_t pixels = std::size_t(got.GetWidth()) * std::size_t(got.GetHeight());
    for (std::size_t i = 0; i < pixels * 3; ++i)
        if (got.GetData()[i] != want.GetData()[i])
            return "colour byte " + std::to_string(i) + ": " + std::to_string(got.GetData()[i]) +
                   " for " + std::to_string(want.GetData()[i]);
    if (got.HasAlpha())
        for (std::size_t i = 0; i < pixels; ++i)
            if (got.GetAlpha()[i] != want.GetAlpha()[i])
                return "alpha " + std::to_string(i);
    return {};
}

struct ReduceCase
{
    wxSize from, to;
};

TEST(ReducedCopy, IsTheFrameworksBoxAverageToTheByteOnAnyNumberOfThreads)
{
    const ReduceCase cases[] = {
        {{12, 8}, {4, 2}},            // whole ratios: boxes that meet at their edges
        {{10, 10}, {3, 3}},           // remainders: boxes sharing an old pixel
        {{7, 5}, {6, 4}},             // one pixel smaller: boxes of one and two pixels
        {{33, 1000}, {32, 999}},
        {{101, 67}, {1, 1}},          // the whole picture in one box
        {{97, 53}, {1, 20}},          // one pixel wide
        {{64, 91}, {30, 1}},          // one pixel high
        {{255, 255}, {254, 2}},
        {{1000, 33}, {3, 32}},
        {{641, 479}, {319, 3}},       // more threads than new rows
        {{6000, 4000}, {1198, 798}},  // a 24 MP photo fitted to the window
    };
    unsigned seed = 1;
    for (const ReduceCase& c : cases)
        for (const bool alpha : {false, true}) {
            const wxImage picture = randomPicture(c.from.x, c.from.y, alpha, seed++);
            const wxImage want = picture.Scale(c.to.x, c.to.y, wxIMAGE_QUALITY_HIGH);
            ASSERT_TRUE(reducesItself(picture, c.to.x, c.to.y));
            for (const std::size_t threads : {1, 2, 3, 8, 32})
                EXPECT_EQ(difference(reducedCopy(picture, c.to.x, c.to.y, threads), want), "")
                    << c.from.x << "x" << c.from.y << " -> " << c.to.x << "x" << c.to.y
                    << (alpha ? " RGBA" : " RGB") << ", " << threads << " threads";
        }
}

TEST(ReducedCopy, LeavesToTheFrameworkWhatItDoesOtherwise)
{
    wxImage masked = randomPicture(40, 30, false, 7);
    masked.SetMaskColour(1, 2, 3);
    wxImage cursor = randomPicture(40, 30, true, 8);
    cursor.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 20);
    cursor.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 9);
    const wxImage plain = randomPicture(40, 30, true, 9);
    struct Other
    {
        const wxImage* picture;
        wxSize to;
    };
    const Other others[] = {
        {&masked, {20, 15}},   // the mask colour carried over
        {&cursor, {20, 15}},   // the hot spot scaled
        {&plain, {80, 15}},    // one side enlarged: bicubic
        {&plain, {40, 15}},    // one side unchanged
        {&plain, {40, 30}},    // the picture itself
    };
    for (const Other& o : others) {
        const wxImage& p = *o.picture;
        EXPECT_FALSE(reducesItself(p, o.to.x, o.to.y)) << o.to.x << "x" << o.to.y;
        const wxImage got = reducedCopy(p, o.to.x, o.to.y, 4);
        const wxImage want = p.Scale(o.to.x, o.to.y, wxIMAGE_QUALITY_HIGH);
        EXPECT_EQ(difference(got, want), "") << o.to.x << "x" << o.to.y;
        EXPECT_EQ(got.HasMask(), p.HasMask());
        if (p.HasMask()) {
            EXPECT_EQ(got.GetMaskRed(), 1);
            EXPECT_EQ(got.GetMaskGreen(), 2);
            EXPECT_EQ(got.GetMaskBlue(), 3);
        }
        EXPECT_EQ(got.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X),
                  want.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X));
        EXPECT_EQ(got.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y),
                  want.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y));
    }
}

// The view's fit made by reducedCopy, on one thread or several: the same
// copy, pixel for pixel, as the framework's, at one and two screen pixels
// per window unit.
TEST(ReducedCopy, GivesTheViewsFitTheFrameworksCopy)
{
    const wxImage picture = randomPicture(1203, 797, true, 11);
    for (const double scale : {1.0, 2.0}) {
        const FitReduction framework = reduceToFit(picture, wxSize(296, 196), scale, Resampling::onThreads(1));
        ASSERT_TRUE(framework.reduced.IsOk());
        for (const Resampling& own : {Resampling{1, true}, Resampling::onThreads(6)}) {
            const FitReduction made = reduceToFit(picture, wxSize(296, 196), scale, own);
            EXPECT_EQ(made.drawn, framework.drawn);
            EXPECT_EQ(made.perUnit, framework.perUnit);
            EXPECT_EQ(difference(made.reduced, framework.reduced), "")
                << "scale " << scale << ", " << own.threads << " threads";
        }
    }
}

// A part of a reduction made alone: the same bytes as that part of the
// whole copy, wherever the part lies, cut by the edges when it goes past.
TEST(ReducedPart, IsThatPartOfTheWholeCopy)
{
    struct PartCase
    {
        wxSize from, to;
        wxRect part;
    };
    const PartCase cases[] = {
        {{640, 480}, {500, 375}, {0, 0, 500, 375}},       // the whole copy
        {{640, 480}, {500, 375}, {123, 77, 200, 150}},    // inside
        {{640, 480}, {500, 375}, {450, 300, 200, 200}},   // past the right and the bottom
        {{641, 479}, {319, 3}, {5, 1, 7, 1}},             // one row
        {{1000, 33}, {3, 32}, {2, 0, 1, 32}},             // one column
        {{97, 53}, {96, 52}, {95, 51, 1, 1}},             // the last pixel
    };
    unsigned seed = 40;
    for (const PartCase& c : cases)
        for (const bool alpha : {false, true}) {
            const wxImage picture = randomPicture(c.from.x, c.from.y, alpha, seed++);
            const wxRect inside = c.part.Intersect(wxRect(c.to));
            const wxImage want = reducedCopy(picture, c.to.x, c.to.y, 1).GetSubImage(inside);
            for (const std::size_t threads : {1, 3})
                EXPECT_EQ(difference(reducedPart(picture, c.to.x, c.to.y, c.part, threads), want), "")
                    << c.from.x << "x" << c.from.y << " -> " << c.to.x << "x" << c.to.y << " part "
                    << c.part.x << "," << c.part.y << " " << c.part.width << "x" << c.part.height
                    << (alpha ? " RGBA" : " RGB");
        }
    // Off the copy: nothing.
    EXPECT_FALSE(reducedPart(randomPicture(40, 30, false, 3), 20, 15, wxRect(20, 0, 5, 5), 1).IsOk());
    // What the framework reduces its own way is cut from its whole copy.
    wxImage masked = randomPicture(40, 30, false, 7);
    masked.SetMaskColour(1, 2, 3);
    const wxImage got = reducedPart(masked, 20, 15, wxRect(5, 5, 10, 5), 2);
    EXPECT_EQ(difference(got, masked.Scale(20, 15, wxIMAGE_QUALITY_HIGH).GetSubImage(wxRect(5, 5, 10, 5))), "");
    EXPECT_TRUE(got.HasMask());
}

}   // namespace
