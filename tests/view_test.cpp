/*
 * Checks on a real window how an image view scales, centres, keeps and drops its picture. The
 * tests give the view plain coloured images and compare the box of a colour found on screen with
 * the box worked out from the view's size. A ScreenGrab is read only after a wait for colour on
 * the same state, so that it shows the new drawing and not the one before.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "imageshow.h"
#include "testutil.h"
#include "viewfixture.h"

namespace {

const wxColour red(255, 0, 0), blue(0, 0, 255);

wxImage solid(int w, int h, const wxColour& c)
{
    // The false skips clearing the pixels; SetRGB over the whole area then sets each of them.
    wxImage image(w, h, false);
    image.SetRGB(wxRect(0, 0, w, h), c.Red(), c.Green(), c.Blue());
    return image;
}

class ViewTest : public OnScreenView
{
protected:
    // Measures the view at each call, so the same drawn size gives another box once the view is
    // resized.
    wxRect centred(const wxSize& drawn) const { return centredIn(view, drawn); }
};

TEST_F(ViewTest, ASmallPictureIsDrawnUnscaledInTheCentre)
{
    EXPECT_EQ(view->GetSize(), wxSize(300, 200));
    wxImage picture = solid(150, 100, red);
    view->setImage(&picture);
    EXPECT_EQ(waitForColourBox(view, red, centred(wxSize(150, 100))), centred(wxSize(150, 100)));
}

TEST_F(ViewTest, ALargePictureIsReducedToFitAndCentred)
{
    // 3000 x 2000 has the 3:2 shape of a 300 x 200 area; the other two are taller, so height
    // limits them.
    for (const wxSize& size : {wxSize(800, 600), wxSize(600, 800), wxSize(3000, 2000)}) {
        wxImage picture = solid(size.x, size.y, red);
        view->setImage(&picture);
        const wxSize fitted = fitSize(view->GetClientSize(), size);
        ASSERT_TRUE(fitted.x > 0 && fitted.y > 0);
        EXPECT_EQ(waitForColourBox(view, red, centred(fitted)), centred(fitted)) << size.x;
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(view->shownBitmap(), nullptr);
        EXPECT_EQ(view->shownBitmap()->GetSize(), fitted);
    }
}

TEST_F(ViewTest, ResizingRecentresTheSameBitmapAndTheNextPictureFitsAfresh)
{
    wxImage picture = solid(800, 600, red);
    view->setImage(&picture);
    const wxSize fitted = fitSize(view->GetClientSize(), wxSize(800, 600));
    ASSERT_EQ(waitForColourBox(view, red, centred(fitted)), centred(fitted));

    // fitted still holds the size from before; only the centre it is expected at moves.
    view->SetSize(600, 500);
    EXPECT_EQ(waitForColourBox(view, red, centred(fitted)), centred(fitted));

    view->setImage(&picture);
    const wxSize refitted = fitSize(view->GetClientSize(), wxSize(800, 600));
    // Were both sizes equal, the box below could not tell a new fit from the old bitmap.
    EXPECT_GT(refitted.x, fitted.x);
    EXPECT_EQ(waitForColourBox(view, red, centred(refitted)), centred(refitted));
}

TEST_F(ViewTest, AViewSmallerThanItsBitmapShowsTheBitmapsCentre)
{
    // Red, with a blue square in the middle.
    wxImage picture = solid(200, 100, red);
    picture.SetRGB(wxRect(90, 40, 20, 20), 0, 0, 255);
    view->setImage(&picture);
    ASSERT_EQ(waitForColourBox(view, blue, centred(wxSize(20, 20))), centred(wxSize(20, 20)));

    view->SetClientSize(100, 50);   // offsets (-50, -25)
    ASSERT_EQ(view->GetClientSize(), wxSize(100, 50));
    // The blue square starts at (90, 40) in the bitmap; less the 50 and 25 pixels cut off, that is
    // (40, 15).
    EXPECT_EQ(waitForColourBox(view, blue, wxRect(40, 15, 20, 20)), wxRect(40, 15, 20, 20));
    EXPECT_EQ(ScreenGrab(view).find(red), wxRect(0, 0, 100, 50));
}

TEST_F(ViewTest, PicturesThatCannotBeShownLeaveTheViewBlank)
{
    wxImage shown = solid(150, 100, red);
    wxImage empty;
    // Reduced to a width of 300, its height would be 0.3 of a pixel.
    wxImage thin = solid(1000, 1, blue);
    for (wxImage* picture : {&empty, &thin}) {
        // Shown anew in each round, so that the blank view is a change and not a leftover.
        view->setImage(&shown);
        ASSERT_EQ(waitForColourBox(view, red, centred(wxSize(150, 100))), centred(wxSize(150, 100)));
        view->setImage(picture);
        EXPECT_EQ(waitForColourBox(view, red, wxRect()), wxRect());
        EXPECT_EQ(ScreenGrab(view).find(blue), wxRect());
        EXPECT_EQ(view->shownBitmap(), nullptr);
    }
}

TEST_F(ViewTest, APictureGivenToAViewWithNoAreaIsNotKept)
{
    wxImage picture = solid(150, 100, red);
    view->setImage(&picture);
    ASSERT_EQ(waitForColourBox(view, red, centred(wxSize(150, 100))), centred(wxSize(150, 100)));

    view->SetClientSize(0, 80);
    settle();
    view->setImage(&picture);
    EXPECT_EQ(view->shownBitmap(), nullptr);

    view->SetSize(300, 200);   // room again, but the picture was given when there was none
    EXPECT_EQ(waitForColourBox(view, red, wxRect()), wxRect());
}

}
