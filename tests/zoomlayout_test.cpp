#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <wx/image.h>

#include "fullscreen/fullscreenlayout.h"
#include "imageshow.h"
#include "actions/phototools.h"
#include "picture/reduce/reduce.h"
#include "zoom/zoomedpart.h"
#include "zoom/zoomlayout.h"

namespace {

TEST(ZoomSteps, GoByAQuarterStopAtOneAndStayWithinOneToSixteenHundredPercent)
{
    const struct
    {
        double zoom;
        int direction;
        double expected;
    } cases[] = {
        {1, 1, 1.25},       {1, -1, 0.8},          {1.25, 1, 1.5625},   {1.5625, -1, 1.25},
        {0.3, 1, 0.375},    {0.3, -1, 0.24},       // from a fit: its ratio times 1.25
        {0.9, 1, 1},        {1.1, -1, 1},          // passing over 1 stops there
        {0.8, 1, 1},        {1.25, -1, 1},         // landing on it
        {14, 1, 16},        {16, 1, 16},           // the largest
        {0.012, -1, 0.01},  {0.01, -1, 0.01},      // the smallest
        {0.01, 1, 0.0125},  {16, -1, 12.8},
        {0.5, 0, 0.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(stepZoom(c.zoom, c.direction), c.expected) << c.zoom << " " << c.direction;

    // From the fit of a large picture up to 1600 %: each step 1.25 times
    // the last but the stop at 1 and the last one.
    double zoom = 0.1234;
    bool passedOne = false;
    while (zoom < largestZoom) {
        const double next = stepZoom(zoom, 1);
        ASSERT_GT(next, zoom);
        if (next == 1) {
            passedOne = true;
        } else if (next != largestZoom) {
            EXPECT_DOUBLE_EQ(next, zoom * 1.25);
        }
        zoom = next;
    }
    EXPECT_TRUE(passedOne);
}

TEST(ZoomSteps, StartFromTheFitsRatio)
{
    // The fit of the view's own table (296 x 196): 800 x 600 is drawn 261 x 195.
    EXPECT_DOUBLE_EQ(fitZoom(wxSize(261, 195), wxSize(800, 600)), 195.0 / 600);   // the smaller ratio
    EXPECT_DOUBLE_EQ(fitZoom(wxSize(150, 100), wxSize(150, 100)), 1);
    EXPECT_DOUBLE_EQ(fitZoom(wxSize(300, 200), wxSize(150, 100)), 2);   // two screen pixels a unit
    EXPECT_DOUBLE_EQ(fitZoom(wxSize(0, 0), wxSize(0, 0)), 1);
    EXPECT_EQ(zoomedSize(wxSize(800, 600), 1.25), wxSize(1000, 750));
    EXPECT_EQ(zoomedSize(wxSize(3, 1000), 0.01), wxSize(1, 10));   // never nothing
    EXPECT_EQ(zoomText(1.25), L"Zoom : 125\u00a0%");
    EXPECT_EQ(zoomText(0.01), L"Zoom : 1\u00a0%");
    EXPECT_EQ(zoomText(16), L"Zoom : 1600\u00a0%");
}

TEST(ZoomPlaces, KeepThePointUnderThePointerAndThePictureOverTheScreen)
{
    const wxSize picture(4000, 3000), screen(1000, 800);
    // The fit: 1000 x 750 drawn 25 pixels down.
    ZoomPlace place{0.25, wxSize(1000, 750), wxPoint(0, 25)};
    const struct
    {
        wxPoint pointer;
        double zoom;
    } cases[] = {
        {{500, 400}, 0.3125}, {{100, 100}, 0.5}, {{900, 700}, 1}, {{250, 600}, 4}, {{999, 774}, 16},
    };
    for (const auto& c : cases) {
        const wxPoint before = pictureUnder(place, picture, c.pointer);
        const ZoomPlace after = zoomAbout(place, c.zoom, picture, screen, c.pointer, 1);
        EXPECT_EQ(after.zoomed, zoomedSize(picture, c.zoom));
        // To within the picture pixels one screen pixel covers before.
        const wxPoint now = pictureUnder(after, picture, c.pointer);
        EXPECT_LE(std::abs(now.x - before.x), 4) << c.zoom;
        EXPECT_LE(std::abs(now.y - before.y), 4) << c.zoom;
        // Over the whole screen along each side it is larger than the screen.
        EXPECT_LE(after.origin.x, 0);
        EXPECT_GE(after.origin.x + after.zoomed.x, screen.x);
        EXPECT_LE(after.origin.y, 0);
        EXPECT_GE(after.origin.y + after.zoomed.y, screen.y);
        place = after;
    }
    // Smaller than the screen: centred, wherever the pointer is.
    const ZoomPlace small = zoomAbout(place, 0.2, picture, screen, wxPoint(10, 10), 1);
    EXPECT_EQ(small.zoomed, wxSize(800, 600));
    EXPECT_EQ(small.origin, wxPoint(100, 100));
    // On a screen of two pixels a unit the centred corner is on a whole unit.
    EXPECT_EQ(zoomAbout(place, 0.2, picture, wxSize(1002, 802), wxPoint(10, 10), 2).origin,
              wxPoint(100, 100));
}

TEST(ZoomPlaces, APanStopsAtThePicturesEdges)
{
    const wxSize screen(1000, 800);
    const ZoomPlace place{1, wxSize(2000, 1000), wxPoint(-500, -100)};
    const struct
    {
        wxPoint delta, origin;
    } cases[] = {
        {{100, 50}, {-400, -50}},     {{600, 600}, {0, 0}},          // the top left corner
        {{-900, -900}, {-1000, -200}}, // the bottom right one
        {{0, 0}, {-500, -100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panBy(place, c.delta, screen, 1).origin, c.origin) << c.delta.x << "," << c.delta.y;
    // Narrower than the screen: it stays centred that way.
    const ZoomPlace narrow{1, wxSize(600, 1000), wxPoint(200, -100)};
    EXPECT_EQ(panBy(narrow, wxPoint(300, 40), screen, 1).origin, wxPoint(200, -60));
}

wxImage numbered(int w, int h, bool alpha)
{
    wxImage picture(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.SetRGB(x, y, static_cast<unsigned char>(x * 7), static_cast<unsigned char>(y * 11),
                           static_cast<unsigned char>(x + y));
    if (alpha) {
        picture.SetAlpha();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                picture.SetAlpha(x, y, static_cast<unsigned char>(x * 13 + y));
    }
    return picture;
}

bool samePixel(const wxImage& a, const wxPoint& p, const wxImage& b, const wxPoint& q)
{
    return a.GetRed(p.x, p.y) == b.GetRed(q.x, q.y) && a.GetGreen(p.x, p.y) == b.GetGreen(q.x, q.y) &&
           a.GetBlue(p.x, p.y) == b.GetBlue(q.x, q.y) &&
           (!a.HasAlpha() || a.GetAlpha(p.x, p.y) == b.GetAlpha(q.x, q.y));
}

TEST(ZoomedPart, EnlargedEachPicturePixelIsABlock)
{
    for (const bool alpha : {false, true}) {
        const wxImage picture = numbered(30, 20, alpha);
        // 400 %: blocks of four; the part starts inside a block.
        const wxRect part(6, 9, 50, 30);
        const wxImage got = zoomedPart(picture, wxSize(120, 80), part, 1);
        ASSERT_EQ(got.GetSize(), part.GetSize());
        ASSERT_EQ(got.HasAlpha(), alpha);
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width; ++x)
                ASSERT_TRUE(samePixel(got, wxPoint(x, y), picture,
                                      wxPoint((part.x + x) / 4, (part.y + y) / 4)))
                    << x << "," << y;
    }
    // 125 %: five screen pixels for four picture pixels, in order, none left out.
    const wxImage picture = numbered(8, 1, false);
    const wxImage got = zoomedPart(picture, wxSize(10, 1), wxRect(0, 0, 10, 1), 1);
    const int source[] = {0, 0, 1, 2, 3, 4, 4, 5, 6, 7};
    for (int x = 0; x < 10; ++x)
        EXPECT_TRUE(samePixel(got, wxPoint(x, 0), picture, wxPoint(source[x], 0))) << x;
}

TEST(ZoomedPart, AtItsSizeThePicturesPixelsReducedTheFitsAverage)
{
    const wxImage picture = numbered(300, 200, true);
    const wxRect part(50, 40, 100, 60);   // 6000 pixels, 18000 colour bytes
    const wxImage own = zoomedPart(picture, picture.GetSize(), part, 1);
    const wxImage sub = picture.GetSubImage(part);
    ASSERT_EQ(own.GetSize(), sub.GetSize());
    EXPECT_TRUE(std::equal(own.GetData(), own.GetData() + std::size_t{18000}, sub.GetData()));
    const wxImage reduced = zoomedPart(picture, wxSize(150, 100), part, 2);
    const wxImage whole = picture.Scale(150, 100, wxIMAGE_QUALITY_HIGH).GetSubImage(part);
    ASSERT_EQ(reduced.GetSize(), whole.GetSize());
    EXPECT_TRUE(std::equal(reduced.GetData(), reduced.GetData() + std::size_t{18000}, whole.GetData()));
    EXPECT_TRUE(std::equal(reduced.GetAlpha(), reduced.GetAlpha() + std::size_t{6000}, whole.GetAlpha()));
    // Off the picture, or no picture: nothing.
    EXPECT_FALSE(zoomedPart(picture, wxSize(150, 100), wxRect(150, 0, 10, 10), 1).IsOk());
    EXPECT_FALSE(zoomedPart(wxImage(), wxSize(150, 100), part, 1).IsOk());
}

TEST(PhotoToolKeys, CtrlWithTheKeysOfOtherViewers)
{
    const struct
    {
        int code, modifiers;
        PhotoTool tool;
    } cases[] = {
        {'+', wxMOD_CONTROL | wxMOD_SHIFT, PhotoTool::zoomIn},
        {'=', wxMOD_CONTROL, PhotoTool::zoomIn},
        {WXK_NUMPAD_ADD, wxMOD_CONTROL, PhotoTool::zoomIn},
        {'-', wxMOD_CONTROL, PhotoTool::zoomOut},
        {WXK_NUMPAD_SUBTRACT, wxMOD_CONTROL, PhotoTool::zoomOut},
        {'0', wxMOD_CONTROL, PhotoTool::zoomFit},
        {WXK_NUMPAD0, wxMOD_CONTROL, PhotoTool::zoomFit},
        {'R', wxMOD_CONTROL, PhotoTool::turnClockwise},
        {'R', wxMOD_CONTROL | wxMOD_SHIFT, PhotoTool::turnCounterClockwise},
        {'C', wxMOD_CONTROL, PhotoTool::copyPicture},
        {'C', wxMOD_CONTROL | wxMOD_SHIFT, PhotoTool::copyPath},
        // Without Ctrl the keys are the views' own (+ and - the slideshow's).
        {'+', wxMOD_SHIFT, PhotoTool::none},
        {'-', wxMOD_NONE, PhotoTool::none},
        {'R', wxMOD_NONE, PhotoTool::none},
        {'C', wxMOD_ALT | wxMOD_CONTROL, PhotoTool::none},
        {'X', wxMOD_CONTROL, PhotoTool::none},
        {'0', wxMOD_CONTROL | wxMOD_SHIFT, PhotoTool::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toolForKey(c.code, c.modifiers), c.tool) << c.code << " " << c.modifiers;
}

TEST(PhotoTools, AQuarterTurnEachWayAndThePathInFull)
{
    Photo photo(0, "nom", "lieu", "date", "theme");
    EXPECT_FALSE(turnPicture(photo, true));   // no picture
    EXPECT_EQ(picturePath(photo), wxString());
    photo.image = numbered(3, 2, true);
    const wxImage before = photo.image;
    ASSERT_TRUE(turnPicture(photo, true));
    ASSERT_EQ(photo.image.GetSize(), wxSize(2, 3));
    // Clockwise: the bottom left corner comes to the top left.
    EXPECT_TRUE(samePixel(photo.image, wxPoint(0, 0), before, wxPoint(0, 1)));
    EXPECT_TRUE(samePixel(photo.image, wxPoint(1, 0), before, wxPoint(0, 0)));
    EXPECT_TRUE(samePixel(photo.image, wxPoint(0, 2), before, wxPoint(2, 1)));
    // The old pixels are left to whoever holds them.
    EXPECT_EQ(before.GetSize(), wxSize(3, 2));
    ASSERT_TRUE(turnPicture(photo, false));
    ASSERT_EQ(photo.image.GetSize(), wxSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_TRUE(samePixel(photo.image, wxPoint(x, y), before, wxPoint(x, y)));

    photo.path = "vacances/../plage.jpg";
    EXPECT_EQ(picturePath(photo), wxGetCwd() + "/plage.jpg");
    photo.path = "~plage.jpg";   // a file's name, not a home folder
    EXPECT_EQ(picturePath(photo), wxGetCwd() + "/~plage.jpg");
    photo.path = "/photos/plage.jpg";
    EXPECT_EQ(picturePath(photo), "/photos/plage.jpg");
}

}   // namespace
