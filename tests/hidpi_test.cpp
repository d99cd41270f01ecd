#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "fullscreen/fullscreen.h"
#include "imageshow.h"
#include "testutil.h"

namespace {

// Fine detail that a reduction to twice the size keeps and one to the size
// itself, doubled on screen, does not.
wxImage detailed(int w, int h)
{
    wxImage image(w, h, false);
    unsigned char* p = image.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) {
            p[0] = static_cast<unsigned char>((x / 3) % 2 ? 230 : 20);
            p[1] = static_cast<unsigned char>((y / 3) % 2 ? 200 : 40);
            p[2] = static_cast<unsigned char>((x + y) % 256);
        }
    return image;
}

// The screen's own pixels under a window's client area: as many as the
// screen has there, `scale` per window unit.
wxImage screenPixels(wxWindow* window, int scale)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return wxImage();
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0)) * scale;
    const wxSize size = window->GetClientSize() * scale;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), origin.x, origin.y, size.x,
                             size.y, AllPlanes, ZPixmap);
    wxImage out;
    if (shot) {
        out.Create(size.x, size.y, false);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const unsigned long px = XGetPixel(shot, x, y);
                out.SetRGB(x, y, (px >> 16) & 0xff, (px >> 8) & 0xff, px & 0xff);
            }
        XDestroyImage(shot);
    }
    XCloseDisplay(display);
    return out;
}

bool samePixels(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + size_t(a.GetWidth()) * a.GetHeight() * 3,
                      b.GetData());
}

// A view alone on a small frame: at scale 2 the frame takes twice the pixels.
class HiDpiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "vue", wxPoint(20, 20), wxSize(400, 300));
        auto* panel = new wxPanel(frame);
        view = new imageShow(panel, wxID_ANY);
        frame->Show(true);
        ASSERT_TRUE(yieldUntil([this] { return view->IsShownOnScreen(); }));
        settle();
        scale = static_cast<int>(view->GetContentScaleFactor());
        // The run with GDK_SCALE=2 is there to test that scale.
        const wxString wanted = wxGetenv("GDK_SCALE");
        if (!wanted.empty()) {
            ASSERT_EQ(scale, wxAtoi(wanted));
        }
    }

    void TearDown() override { frame->Destroy(); }

    // Waits until the screen under the view shows `expected` with its top
    // left corner at `at` (in screen pixels); the part of the screen seen last.
    wxImage waitForPixels(const wxImage& expected, const wxPoint& at)
    {
        wxImage seen;
        yieldUntil([&] {
            const wxImage screen = screenPixels(view, scale);
            if (!screen.IsOk())
                return false;
            seen = screen.GetSubImage(wxRect(at, expected.GetSize()));
            return samePixels(seen, expected);
        });
        return seen;
    }

    wxFrame* frame;
    imageShow* view;
    int scale = 1;
};

TEST_F(HiDpiTest, AReducedPictureGetsEveryPixelTheScreenHasForItsFittedSize)
{
    const wxImage picture = detailed(1200, 900);
    wxImage given = picture;
    view->setImage(&given);
    const wxSize area = view->GetClientSize();
    const wxSize fitted = fitSize(area, picture.GetSize());
    ASSERT_TRUE(fitted.x * scale <= 1200 && fitted.y * scale <= 900);

    // The fit is in window units, whatever the scale; the copy has the screen's pixels.
    ASSERT_NE(view->shownBitmap(), nullptr);
    EXPECT_EQ(view->shownSize(), fitted);
    EXPECT_EQ(view->shownBitmap()->GetSize(), fitted * scale);
    EXPECT_EQ(view->shownBitmap()->GetLogicalSize(), wxSize(fitted));

    const wxImage expected =
        picture.Scale(fitted.x * scale, fitted.y * scale, wxIMAGE_QUALITY_HIGH);
    const wxRect box = centredIn(view, fitted);
    const wxImage seen = waitForPixels(expected, box.GetPosition() * scale);
    EXPECT_TRUE(samePixels(seen, expected)) << "scale " << scale;
    // Drawn at the fitted size: the background shows right outside it.
    const wxImage screen = screenPixels(view, scale);
    ASSERT_GT(box.x, 2);
    const wxPoint left = wxPoint(box.x - 1, box.y + box.height / 2) * scale;
    const wxColour background(screen.GetRed(left.x, left.y), screen.GetGreen(left.x, left.y),
                              screen.GetBlue(left.x, left.y));
    const wxPoint outside = wxPoint(box.GetRight() + 1, box.y + box.height / 2) * scale;
    ASSERT_LT(outside.x, screen.GetWidth());
    EXPECT_EQ(wxColour(screen.GetRed(outside.x, outside.y), screen.GetGreen(outside.x, outside.y),
                       screen.GetBlue(outside.x, outside.y)),
              background);
    const wxPoint inside = wxPoint(box.GetRight(), box.y + box.height / 2) * scale;
    EXPECT_NE(wxColour(screen.GetRed(inside.x, inside.y), screen.GetGreen(inside.x, inside.y),
                       screen.GetBlue(inside.x, inside.y)),
              background);
}

TEST_F(HiDpiTest, APictureWithoutThePixelsForTheScreenIsReducedToTheFittedSize)
{
    // Larger than the view but not twice the fitted size.
    const wxImage picture = detailed(400, 300);
    wxImage given = picture;
    view->setImage(&given);
    const wxSize fitted = fitSize(view->GetClientSize(), picture.GetSize());
    ASSERT_LT(fitted.x, 400);
    ASSERT_GT(fitted.x * 2, 400);
    EXPECT_EQ(view->shownSize(), fitted);
    ASSERT_NE(view->shownBitmap(), nullptr);
    EXPECT_EQ(view->shownBitmap()->GetSize(), fitted);
    EXPECT_TRUE(samePixels(view->shownBitmap()->ConvertToImage(),
                           picture.Scale(fitted.x, fitted.y, wxIMAGE_QUALITY_HIGH)));
}

TEST_F(HiDpiTest, APictureThatFitsIsDrawnAsItIs)
{
    const wxImage picture = detailed(150, 100);
    wxImage given = picture;
    view->setImage(&given);
    EXPECT_EQ(view->shownSize(), wxSize(150, 100));
    ASSERT_NE(view->shownBitmap(), nullptr);
    EXPECT_EQ(view->shownBitmap()->GetSize(), wxSize(150, 100));
    EXPECT_EQ(view->shownBitmap()->GetScaleFactor(), 1.0);
}

TEST_F(HiDpiTest, FullScreenGivesThePictureEveryPixelTheScreenHasForItsFit)
{
    Catalogue photos;
    photos.push_back(std::make_unique<Photo>(0, "Détail", "", "", ""));
    photos[0]->image = detailed(3000, 2400);
    auto* fs = new FullScreen(frame, photos, 0, FullScreenOptions(), nullptr);
    ASSERT_TRUE(yieldUntil([fs] { return fs->canvas()->IsShownOnScreen(); }));
    settle();
    const wxSize area = fs->canvas()->GetClientSize();
    const wxSize fitted = fitSize(area, photos[0]->image.GetSize());
    ASSERT_NE(fs->shownFit(), nullptr);
    EXPECT_EQ(fs->shownFit()->drawn, fitted);
    EXPECT_EQ(fs->shownFit()->bitmap.GetSize(), fitted * scale);

    // The top half of the picture, clear of the caption's band, pixel for pixel.
    const wxImage expected = photos[0]->image.Scale(fitted.x * scale, fitted.y * scale,
                                                    wxIMAGE_QUALITY_HIGH);
    const wxRect box = centredIn(fs->canvas(), fitted);
    const wxRect half(wxPoint(0, 0), wxSize(expected.GetWidth(), expected.GetHeight() / 2));
    wxImage seen;
    yieldUntil([&] {
        const wxImage screen = screenPixels(fs->canvas(), scale);
        if (!screen.IsOk())
            return false;
        seen = screen.GetSubImage(wxRect(box.GetPosition() * scale, half.GetSize()));
        return samePixels(seen, expected.GetSubImage(half));
    });
    EXPECT_TRUE(samePixels(seen, expected.GetSubImage(half))) << "scale " << scale;
    fs->leave();
    settle();
}

}
