/*
 * Drives the program's whole window with simulated pointer, wheel and key input, and checks what
 * the photo list then selects, scrolls to and shows in a tooltip. Both fixtures write pictures and
 * a photos.xml first, then build the frame, which loads them, and wait for the list to be on
 * screen before a test sends anything. Input takes effect only when the event loop runs, so the
 * tests poll with yieldUntil for the state they expect instead of reading it at once. Items count
 * from 0, the numbers in the labels from 1.
 */
#include <gtest/gtest.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "main.h"
#include "testutil.h"

namespace {

// The key test needs more than three pages of rows, so with 60 photos a page must hold fewer than
// 20.
const int photoCount = 60;

// The label of photo i (from 0); a few are short enough to show whole.
wxString labelOf(int i)
{
    // Items 4, 14 and so on to 54 get the short form: item 4 is "P5", while item 11 is "Photo
    // numéro 12".
    return i % 10 == 4 ? wxString::Format("P%d", i + 1)
                       : wxString::Format(L"Photo numéro %d", i + 1);
}

// The whole program on a catalogue of sixty photos, more than the list shows.
class ListTest : public testing::Test
{
protected:
    // The files have to exist before the frame is made, because its constructor loads the
    // catalogue.
    void SetUp() override
    {
        const wxColour colours[] = {wxColour(255, 0, 0), wxColour(0, 255, 0), wxColour(0, 0, 255)};
        const char* files[] = {"r.png", "v.png", "b.png"};
        for (int i = 0; i < 3; ++i)
            writePicture(files[i], 800, 600, colours[i]);
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><photos>";
        // The three pictures take turns, so an item's colour follows from its number: item 6 is
        // red (6 % 3 is 0), item 59 blue (59 % 3 is 2).
        for (int i = 0; i < photoCount; ++i)
            xml += "<photo><nom>" + std::string(labelOf(i).utf8_str()) + "</nom><img>" +
                   files[i % 3] + "</img></photo>";
        dir.write("photos.xml", xml + "</photos>");
        frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
        list = dynamic_cast<PhotoList*>(frame->FindWindow(ID_PHOTO_LIST));
        ASSERT_NE(list, nullptr);
        frame->Show(true);
        ASSERT_TRUE(yieldUntil([this] { return list->IsShownOnScreen(); }));
        settle();
    }

    // wx deletes a top-level window itself after its pending events, so the frame is never deleted
    // directly.
    void TearDown() override { frame->Destroy(); }

    // The rectangle follows the scrolling: a row that has gone off the top has a negative y.
    wxRect rowOf(long item) const
    {
        wxRect r;
        EXPECT_TRUE(list->GetItemRect(item, r));
        return r;
    }

    // Whether the item's whole row lies inside the part of the list in sight.
    bool inSight(long item) const
    {
        const wxRect r = rowOf(item);
        // GetBottom is the row's last pixel line, hence the strict comparison: in a height of 200,
        // a row of 20 at y 180 ends at 199 and is in sight, at y 181 it is not.
        return r.y >= 0 && r.GetBottom() < list->rows()->GetClientSize().y;
    }

    void hover(long item)
    {
        const wxRect r = rowOf(item);
        // Row rectangles are relative to the inner window that draws the rows, so that window
        // converts them to screen coordinates. The row must be in sight for the pointer to land on
        // it.
        sim.MouseMove(list->rows()->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2)));
        settle();
    }

    // Presses a key in the list and waits for the photo of `item` to be shown.
    void press(int key, long item)
    {
        sim.Char(key);
        // The label beside the picture is polled, not the selection, so the wait covers the whole
        // way from the key to the photo shown.
        EXPECT_TRUE(yieldUntil([&] { return shownLabel() == labelOf(int(item)); }))
            << shownLabel() << " for " << labelOf(int(item));
        settle();
    }

    // The search starts before the first item and gives -1 when nothing is selected.
    long selected() const { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
    wxString shownLabel() const { return frame->photoPanel->nomText->GetValue(); }

    TempDir dir;
    // It listens before SetUp builds the frame, so a test that expects no entries covers the load
    // too.
    LogCapture log;
    wxUIActionSimulator sim;
    MyFrame* frame;
    PhotoList* list;
};

TEST_F(ListTest, ItemsAreStackedOneToARowAsWideAsTheList)
{
    ASSERT_EQ(list->GetItemCount(), photoCount);
    const int width = list->rows()->GetClientSize().x;
    EXPECT_EQ(list->GetColumnWidth(0), width);
    const wxRect first = rowOf(0);
    EXPECT_EQ(first.GetPosition(), wxPoint(0, 0));
    for (long i = 1; i < photoCount; ++i) {
        const wxRect r = rowOf(i);
        EXPECT_EQ(r.x, 0) << i;
        // Rows have one height and no gap: with a height of 20, row 3 starts 60 below row 0.
        EXPECT_EQ(r.y, first.y + i * first.height) << i;
        EXPECT_EQ(r.height, first.height) << i;
        EXPECT_EQ(r.width, width) << i;
        EXPECT_EQ(list->GetItemText(i), labelOf(int(i)));
    }
    // The list really overflows its window; the wheel and key tests depend on that.
    EXPECT_FALSE(inSight(photoCount - 1));
    EXPECT_EQ(list->GetTopItem(), 0);
}

TEST_F(ListTest, TheWheelScrollsTheListVertically)
{
    hover(2);
    // wxUIActionSimulator has no wheel, so XTest sends it as clicks of X buttons 4 and 5. They go
    // to the window under the pointer, hence the hover first.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    for (int i = 0; i < 3; ++i) {   // button 5: the wheel turned towards the user
        XTestFakeButtonEvent(display, 5, True, CurrentTime);
        XTestFakeButtonEvent(display, 5, False, CurrentTime);
    }
    // Xlib buffers requests; unflushed, the clicks would not reach the server while the test
    // waits.
    XFlush(display);
    EXPECT_TRUE(yieldUntil([this] { return list->GetTopItem() > 0; }));
    EXPECT_LT(rowOf(0).y, 0);
    EXPECT_EQ(rowOf(list->GetTopItem()).x, 0);   // nothing moved sideways
    // The tooltip is that of the row now under the pointer at rest.
    int flags = 0;
    // The pointer has stayed still while the rows moved up, so the item beneath it must now come
    // after item 2.
    const long under = list->HitTest(list->rows()->ScreenToClient(wxGetMousePosition()), flags);
    ASSERT_GT(under, 2);
    EXPECT_TRUE(yieldUntil([&] {
        const wxToolTip* tip = list->rows()->GetToolTip();
        return list->isCut(under) ? tip && tip->GetTip() == labelOf(int(under)) : !tip;
    })) << under;

    XTestFakeButtonEvent(display, 4, True, CurrentTime);   // and back
    XTestFakeButtonEvent(display, 4, False, CurrentTime);
    XTestFakeButtonEvent(display, 4, True, CurrentTime);
    XTestFakeButtonEvent(display, 4, False, CurrentTime);
    XTestFakeButtonEvent(display, 4, True, CurrentTime);
    XTestFakeButtonEvent(display, 4, False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
    EXPECT_TRUE(yieldUntil([this] { return list->GetTopItem() == 0; }));
    EXPECT_TRUE(selected() == -1);   // the wheel selects nothing
}

TEST_F(ListTest, TheKeysMoveTheSelectionAndKeepItInSight)
{
    hover(0);
    sim.MouseClick();
    ASSERT_TRUE(yieldUntil([this] { return selected() == 0; }));
    const int perPage = list->GetCountPerPage();
    ASSERT_GT(perPage, 3);
    // Two pages down from the top must not reach the end, where the selection would stop short of
    // a full page.
    ASSERT_LT(perPage, photoCount / 3);

    press(WXK_DOWN, 1);
    // The argument is read before the key is sent, so it is the item already shown; where the key
    // led is read from the selection afterwards.
    press(WXK_PAGEDOWN, selected());
    const long afterPage = selected();
    EXPECT_GE(afterPage, perPage - 1);
    // A page moves by one row less than it holds: with 10 rows to a page, item 9 leads to item 18.
    press(WXK_PAGEDOWN, afterPage + perPage - 1);
    EXPECT_EQ(selected(), afterPage + perPage - 1);
    EXPECT_TRUE(inSight(selected()));
    EXPECT_GT(list->GetTopItem(), 0);

    press(WXK_END, photoCount - 1);
    EXPECT_EQ(selected(), photoCount - 1);
    EXPECT_TRUE(inSight(photoCount - 1));
    EXPECT_FALSE(inSight(0));

    press(WXK_UP, photoCount - 2);
    press(WXK_PAGEUP, photoCount - 2 - (perPage - 1));
    EXPECT_TRUE(inSight(selected()));

    press(WXK_HOME, 0);
    EXPECT_TRUE(inSight(0));
    EXPECT_EQ(list->GetTopItem(), 0);
    EXPECT_EQ(list->GetSelectedItemCount(), 1);
    EXPECT_TRUE(log.entries.empty()) << log.dump();
}

TEST_F(ListTest, DownAfterAPauseShowsTheNeighbourPreparedMeanwhile)
{
    imageShow* view = frame->photoPanel->view;
    hover(5);
    sim.MouseClick();
    ASSERT_TRUE(yieldUntil([this] { return shownLabel() == labelOf(5); }));
    // Pressing Down before the neighbours are ready would show a picture made on demand, and the
    // test would prove nothing.
    EXPECT_TRUE(yieldUntil([view] { return view->prepared().size() == 2; }));

    press(WXK_DOWN, 6);
    EXPECT_TRUE(view->shownPrepared());
    const wxImage& picture = frame->catalogue[6]->image;
    // The same picture is fitted anew for the same size and scale; the prepared one must match it
    // byte for byte, at three bytes a pixel.
    const wxImage fresh =
        fitBitmap(picture, view->GetClientSize(), view->GetContentScaleFactor()).bitmap.ConvertToImage();
    const wxImage shown = view->shownBitmap()->ConvertToImage();
    ASSERT_EQ(shown.GetSize(), fresh.GetSize());
    EXPECT_TRUE(std::equal(shown.GetData(), shown.GetData() + std::ptrdiff_t{shown.GetWidth()} * shown.GetHeight() * 3,
                           fresh.GetData()));
    EXPECT_EQ(waitForColourBox(view, wxColour(255, 0, 0), centredIn(view, view->shownSize())),
              centredIn(view, view->shownSize()));   // photo 7 is red

    press(WXK_END, photoCount - 1);   // far from the photos prepared
    EXPECT_FALSE(view->shownPrepared());
}

TEST_F(ListTest, ACutLabelShowsWholeInATooltip)
{
    const long cut = 11, whole = 4;   // "Photo numéro 12" and "P5"
    ASSERT_TRUE(inSight(cut));
    EXPECT_TRUE(list->isCut(cut));
    EXPECT_FALSE(list->isCut(whole));

    hover(cut);
    wxToolTip* tip = list->rows()->GetToolTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetTip(), L"Photo numéro 12");

    hover(whole);
    EXPECT_EQ(list->rows()->GetToolTip(), nullptr);

    // Back on a cut row, the tooltip must return with this row's text, not that of the row hovered
    // first.
    hover(cut - 1);
    ASSERT_NE(list->rows()->GetToolTip(), nullptr);
    EXPECT_EQ(list->rows()->GetToolTip()->GetTip(), L"Photo numéro 11");
}


// Labels with spaces, typed as they read.
class TypeAheadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        writePicture("r.png", 40, 30, *wxRED);
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><photos>";
        // Numbers start at 1 here, so photo n is item n - 1.
        for (int i = 1; i <= 200; ++i)
            xml += "<photo><nom>" + std::string(labelOf(i).utf8_str()) + "</nom><img>r.png</img></photo>";
        dir.write("photos.xml", xml + "</photos>");
        frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
        list = dynamic_cast<PhotoList*>(frame->FindWindow(ID_PHOTO_LIST));
        ASSERT_NE(list, nullptr);
        frame->Show(true);
        ASSERT_TRUE(yieldUntil([this] { return list->IsShownOnScreen(); }));
        settle();
    }
    void TearDown() override { frame->Destroy(); }

    static wxString labelOf(int i)
    {
        return i == 7 ? wxString("Photo de groupe") : wxString::Format("Photo %05d", i);
    }
    void type(const std::string& keys)
    {
        // The characters follow each other without a pause, so that they count as one label being
        // typed.
        for (char c : keys)
            sim.Char(c);
    }
    long selected() const { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
    wxString shownLabel() const { return frame->photoPanel->nomText->GetValue(); }

    TempDir dir;
    LogCapture log;
    wxUIActionSimulator sim;
    MyFrame* frame;
    PhotoList* list;
};

TEST_F(TypeAheadTest, TheSpaceIsPartOfTheLabel)
{
    list->SetFocus();
    settle();
    const struct
    {
        const char* keys;
        // Several labels can share the typed start, and the first is expected: "photo 0001" fits
        // 00010 to 00019 and gives photo 10, "photo 001" fits 00100 to 00199 and gives photo 100.
        int photo;   // from 1
    } cases[] = {{"photo 00150", 150}, {"photo d", 7}, {"photo 00009", 9}, {"photo 0001", 10}, {"photo 001", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        type(c.keys);
        EXPECT_TRUE(yieldUntil([&] { return shownLabel() == labelOf(c.photo); })) << shownLabel();
        EXPECT_EQ(selected(), c.photo - 1);
        EXPECT_EQ(list->GetSelectedItemCount(), 1);
        // A pause longer than the type-ahead's starts the next label anew.
        wxMilliSleep(1100);
    }
    EXPECT_TRUE(log.entries.empty()) << log.dump();
}

}
