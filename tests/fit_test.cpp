#include <gtest/gtest.h>

#include "imageshow.h"

namespace {

struct FitCase
{
    wxSize picture;
    wxSize expected;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.picture.x << "x" << c.picture.y;
}

class FitInInitialView : public testing::TestWithParam<FitCase>
{
};

// A 300 x 200 view less a 2-pixel sunken border on each side.
TEST_P(FitInInitialView, GivesTheDrawnSize)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(fitSize(wxSize(296, 196), c.picture), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitInInitialView,
    testing::Values(
        FitCase{{150, 100}, {150, 100}},    // fits: never enlarged
        FitCase{{296, 196}, {296, 196}},    // exactly the area: ratio 1, unscaled
        FitCase{{800, 600}, {261, 195}},    // 600 x (196/600) lies just below 196
        FitCase{{600, 800}, {146, 195}},    // both products just below a whole number
        FitCase{{1000, 100}, {295, 29}},
        FitCase{{3000, 2000}, {294, 196}},
        FitCase{{592, 392}, {296, 196}},    // both ratios exactly 0.5
        FitCase{{3411, 100}, {295, 8}},     // ratio rounded twice: 296 x 8 if rounded once
        FitCase{{1000, 1}, {295, 0}}));     // height truncates to nothing

TEST(Fit, EmptyPictureOrAreaGivesNothing)
{
    EXPECT_EQ(fitSize(wxSize(296, 196), wxSize(0, 0)), wxSize(0, 0));
    EXPECT_EQ(fitSize(wxSize(0, 196), wxSize(100, 100)), wxSize(0, 0));
    EXPECT_EQ(fitSize(wxSize(296, 0), wxSize(100, 100)), wxSize(0, 0));
    EXPECT_EQ(fitSize(wxSize(-4, -4), wxSize(100, 100)), wxSize(0, 0));
}

TEST(Fit, NeverExceedsTheAreaAndKeepsTheSmallerRatio)
{
    for (int w : {1, 7, 299, 641, 1920, 4000, 6001})
        for (int h : {1, 3, 199, 480, 1080, 3000, 4003}) {
            const wxSize area(298, 198), fitted = fitSize(area, wxSize(w, h));
            EXPECT_LE(fitted.x, area.x) << w << "x" << h;
            EXPECT_LE(fitted.y, area.y) << w << "x" << h;
            if (w <= area.x && h <= area.y)
                EXPECT_EQ(fitted, wxSize(w, h)) << w << "x" << h;
            else   // the limiting side reaches the area, to within a pixel
                EXPECT_TRUE(fitted.x >= area.x - 1 || fitted.y >= area.y - 1) << w << "x" << h;
        }
}

}
