#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "imageshow.h"
#include "testutil.h"
#include "viewfixture.h"

namespace {

// A picture whose every reduction differs from the next picture's.
wxImage pattern(int w, int h, int seed)
{
    wxImage image(w, h, false);
    unsigned char* p = image.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) {
            p[0] = static_cast<unsigned char>((x * 7 + y * 3 + seed * 50) % 256);
            p[1] = static_cast<unsigned char>((x / 8 + y / 5 + seed * 90) % 256);
            p[2] = static_cast<unsigned char>((x ^ y) + seed);
        }
    return image;
}

bool samePixels(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + size_t(a.GetWidth()) * a.GetHeight() * 3,
                      b.GetData());
}

// The pixels of the bitmap the view shows.
wxImage shownPixels(const imageShow* view)
{
    return view->shownBitmap() ? view->shownBitmap()->ConvertToImage() : wxImage();
}

// The reduction the view makes of a picture it is given afresh.
wxImage freshFit(const wxImage& picture, const wxSize& area)
{
    const wxSize f = fitSize(area, picture.GetSize());
    return picture.Scale(f.x, f.y, wxIMAGE_QUALITY_HIGH);
}

// The preparation of the neighbours one idle turn after another, as the
// view makes it with one load thread; with more, a worker of its own makes
// them (ParallelView).
class PreparedTest : public OnScreenView
{
protected:
    void SetUp() override
    {
        OnScreenView::SetUp();
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 4; ++i)
            pictures.push_back(pattern(800 + 40 * i, 600, i));
    }

    // One idle turn of the view, as the event loop gives it; whether it asks for another.
    bool idleTurn()
    {
        wxIdleEvent idle;
        view->ProcessWindowEvent(idle);
        return idle.MoreRequested();
    }

    void showAndPaint(wxImage& picture)
    {
        view->setImage(&picture);
        view->Update();   // painted now, before any idle turn
    }

    std::vector<wxImage> pictures;
    ThreadCount oneThread{"1"};
};

TEST_F(PreparedTest, NeighboursArePreparedOnePerIdleTurnAfterThePaint)
{
    view->setImage(&pictures[1]);
    view->prepareAhead(&pictures[0], &pictures[2]);
    EXPECT_FALSE(idleTurn());   // not painted yet: nothing is done
    EXPECT_EQ(view->prepared().size(), 0u);

    view->Update();
    const wxSize area = view->GetClientSize();
    EXPECT_TRUE(idleTurn());
    EXPECT_EQ(view->prepared().size(), 1u);
    EXPECT_FALSE(idleTurn());
    EXPECT_EQ(view->prepared().size(), 2u);
    EXPECT_FALSE(idleTurn());   // nothing left to do
    for (int i : {0, 2}) {
        const FittedBitmap* made = view->prepared().find(&pictures[i], area, 1);
        ASSERT_NE(made, nullptr) << i;
        EXPECT_TRUE(samePixels(made->bitmap.ConvertToImage(), freshFit(pictures[i], area))) << i;
    }
}

TEST_F(PreparedTest, MovingToANeighbourShowsItsPreparedBitmapWithTheFitsPixels)
{
    showAndPaint(pictures[1]);
    view->prepareAhead(&pictures[0], &pictures[2]);
    settle();
    ASSERT_EQ(view->prepared().size(), 2u);

    view->setImage(&pictures[2]);
    // The photo left behind is a neighbour of the new one: kept, not made again.
    view->prepareAhead(&pictures[1], &pictures[3]);
    EXPECT_TRUE(view->shownPrepared());
    const wxSize area = view->GetClientSize();
    EXPECT_TRUE(samePixels(shownPixels(view), freshFit(pictures[2], area)));
    const wxSize fitted = fitSize(area, pictures[2].GetSize());
    EXPECT_EQ(view->shownSize(), fitted);
    const wxImage reduced = freshFit(pictures[2], area);
    const wxRect box = centredIn(view, fitted);
    // Its centre pixel on screen, where a fresh fit puts it.
    const wxColour expected(reduced.GetRed(fitted.x / 2, fitted.y / 2),
                            reduced.GetGreen(fitted.x / 2, fitted.y / 2),
                            reduced.GetBlue(fitted.x / 2, fitted.y / 2));
    EXPECT_TRUE(yieldUntil([&] {
        return ScreenGrab(view).at(box.x + fitted.x / 2, box.y + fitted.y / 2) == expected;
    }));

    EXPECT_NE(view->prepared().find(&pictures[1], area, 1), nullptr);
    EXPECT_EQ(view->prepared().find(&pictures[0], area, 1), nullptr);
    view->setImage(&pictures[1]);
    EXPECT_TRUE(view->shownPrepared());
    EXPECT_TRUE(samePixels(shownPixels(view), freshFit(pictures[1], area)));
}

TEST_F(PreparedTest, APictureThatWasNotPreparedIsFittedAsEver)
{
    showAndPaint(pictures[1]);
    view->prepareAhead(&pictures[0], &pictures[2]);
    settle();
    ASSERT_EQ(view->prepared().size(), 2u);
    view->setImage(&pictures[3]);
    EXPECT_FALSE(view->shownPrepared());
    EXPECT_TRUE(samePixels(shownPixels(view), freshFit(pictures[3], view->GetClientSize())));

    // A copy of a prepared picture is another picture.
    wxImage copy = pictures[2].Copy();
    view->setImage(&copy);
    EXPECT_FALSE(view->shownPrepared());
}

TEST_F(PreparedTest, AResizeDropsThemAndTheNextPictureFitsTheNewSize)
{
    showAndPaint(pictures[1]);
    view->prepareAhead(&pictures[0], &pictures[2]);
    settle();
    ASSERT_EQ(view->prepared().size(), 2u);

    view->SetSize(500, 400);
    settle();
    EXPECT_EQ(view->prepared().size(), 0u);
    view->setImage(&pictures[2]);
    EXPECT_FALSE(view->shownPrepared());
    EXPECT_TRUE(samePixels(shownPixels(view), freshFit(pictures[2], view->GetClientSize())));
}

TEST(PreparedBitmaps, AreFoundOnlyForThePictureAreaAndScaleTheyWereMadeFor)
{
    wxImage a = pattern(80, 60, 0), b = pattern(80, 60, 1), c = pattern(80, 60, 2);
    const wxSize area(50, 40);
    PreparedBitmaps prepared;
    prepared.want(&a, &b);
    EXPECT_EQ(prepared.next(area, 1), &a);
    prepared.store(&a, area, 1, fitBitmap(a, area, 1));
    EXPECT_EQ(prepared.next(area, 1), &b);
    prepared.store(&c, area, 1, fitBitmap(c, area, 1));   // not wanted: not kept
    EXPECT_EQ(prepared.size(), 1u);

    EXPECT_NE(prepared.find(&a, area, 1), nullptr);
    EXPECT_EQ(prepared.find(&a, wxSize(51, 40), 1), nullptr);
    EXPECT_EQ(prepared.find(&a, wxSize(50, 39), 1), nullptr);
    EXPECT_EQ(prepared.find(&a, area, 2), nullptr);
    EXPECT_EQ(prepared.find(&b, area, 1), nullptr);
    EXPECT_EQ(prepared.next(wxSize(60, 40), 1), &a);   // another size wants another bitmap

    a = pattern(80, 60, 3);   // other pixels in the same picture
    EXPECT_EQ(prepared.find(&a, area, 1), nullptr);

    prepared.want(&b, nullptr);   // no longer a neighbour: dropped
    EXPECT_EQ(prepared.size(), 0u);
    wxImage empty;
    prepared.want(&empty, nullptr);   // nothing to make of an empty picture
    EXPECT_EQ(prepared.next(area, 1), nullptr);
}

// The cache both windows keep their bitmaps in: one bitmap a picture, the
// oldest dropped for a new one beyond its capacity.
TEST(BitmapCache, HoldsOneBitmapAPictureAndDropsTheOldestBeyondItsCapacity)
{
    const wxImage a = pattern(80, 60, 0), b = pattern(80, 60, 1), c = pattern(80, 60, 2);
    const wxSize area(40, 30), wider(80, 45);
    BitmapCache cache(2);
    cache.store(&a, area, 1, fitBitmap(a, area, 1));
    cache.store(&a, wider, 1, fitBitmap(a, wider, 1));   // replaces the first
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.find(&a, area, 1), nullptr);
    ASSERT_NE(cache.find(&a, wider, 1), nullptr);
    EXPECT_EQ(cache.find(&a, wider, 1)->drawn, wxSize(60, 45));
    EXPECT_EQ(cache.bytes(), size_t(60) * 45 * 7);   // three bytes a pixel as made, four as drawn

    cache.store(&b, area, 1, fitBitmap(b, area, 1));
    cache.store(&c, area, 1, fitBitmap(c, area, 1));   // a, the oldest, goes
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.find(&a, wider, 1), nullptr);
    EXPECT_NE(cache.find(&b, area, 1), nullptr);
    EXPECT_NE(cache.find(&c, area, 1), nullptr);

    cache.keepOnly({&c});
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.find(&b, area, 1), nullptr);
    EXPECT_NE(cache.find(&c, area, 1), nullptr);
}

}
