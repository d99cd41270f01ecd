/*
 * Drives the program's main window with simulated mouse and keyboard input, then compares the list
 * selection, the text fields and the painted colours with a known catalogue. The fixture writes
 * the pictures and photos.xml, opens the window and waits for the view to be on screen before a
 * test body runs. Input takes effect through the event loop, so checks come after settle() or a
 * wait on a condition. The two tests at the end need other catalogues, so they build and destroy
 * their own window.
 */
#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include "main.h"
#include "testutil.h"

namespace {

const wxColour red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), yellow(255, 255, 0);

// The whole program's window on a catalogue of one-colour pictures.
class BrowserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each picture has its own colour, so the colour found in the view tells which photo is
        // displayed.
        writePicture("rouge.png", 800, 600, red);
        writePicture("vert.bmp", 150, 100, green, wxBITMAP_TYPE_BMP);
        writePicture("bleu.gif", 600, 800, blue, wxBITMAP_TYPE_GIF);
        writePicture("jaune.png", 100, 60, yellow);
        // The records differ in which fields they have: Vert has no date or theme, Bleu has no
        // place, and two records share the label "Bleu". The frame receives no path, so the
        // catalogue has to be in place before it is constructed.
        dir.write("photos.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><photos>"
                  "<photo><nom>Rouge</nom><img>rouge.png</img><lieu>Arles</lieu>"
                  "<date>2020</date><theme>Couleur</theme></photo>"
                  "<photo><nom>Vert</nom><img>vert.bmp</img><lieu>Vire</lieu></photo>"
                  "<photo><nom>Bleu</nom><img>bleu.gif</img><date>2021</date></photo>"
                  "<photo><nom>Bleu</nom><img>jaune.png</img><theme>Doublon</theme></photo>"
                  "</photos>");
        frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
        list = dynamic_cast<wxListCtrl*>(frame->FindWindow(ID_PHOTO_LIST));
        ASSERT_NE(list, nullptr);
        view = frame->photoPanel->view;
        frame->Show(true);
        // The simulator acts on real screen positions, so the window has to be visible before any
        // test clicks.
        ASSERT_TRUE(yieldUntil([this] { return view->IsShownOnScreen(); }));
        settle();
    }

    // Runs even when an assertion in SetUp fails. Destroy() rather than delete lets wxWidgets drop
    // the window once pending events are dealt with.
    void TearDown() override { frame->Destroy(); }

    wxRect centred(const wxSize& drawn) const { return centredIn(view, drawn); }

    // The box where the picture of this size and colour is expected now.
    void expectShown(const wxColour& colour, const wxSize& picture)
    {
        // Worked out from the view's present client size, so the expectation follows the layout
        // instead of a fixed window size.
        const wxRect expected = centred(fitSize(view->GetClientSize(), picture));
        EXPECT_EQ(waitForColourBox(view, colour, expected), expected);
    }

    void click(long item, int modifiers = wxMOD_NONE)
    {
        wxRect r;
        // A failed assertion here leaves only click(), not the calling test. It comes before
        // KeyDown, so that early return cannot leave Control pressed.
        ASSERT_TRUE(list->GetItemRect(item, r, wxLIST_RECT_LABEL));
        if (modifiers & wxMOD_CONTROL)
            sim.KeyDown(WXK_CONTROL);
        sim.MouseMove(list->ClientToScreen(r.GetPosition() + wxPoint(r.width / 2, r.height / 2)));
        settle();
        sim.MouseClick();
        settle();
        if (modifiers & wxMOD_CONTROL)
            sim.KeyUp(WXK_CONTROL);
        settle();
    }

    wxString shownLabel() const { return frame->photoPanel->nomText->GetValue(); }

    std::vector<long> selection() const
    {
        std::vector<long> items;
        // Starting from -1 includes row 0, and each search begins after the row given. The result
        // is therefore in row order, not click order.
        for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
             i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            items.push_back(i);
        return items;
    }

    // Destroyed in reverse order of declaration, so the directory outlasts the other members.
    TempDir dir;
    LogCapture log;
    wxUIActionSimulator sim;
    MyFrame* frame;
    wxListCtrl* list;
    imageShow* view;
};

TEST_F(BrowserTest, ListsEveryLabelInCatalogueOrder)
{
    ASSERT_EQ(list->GetItemCount(), 4);
    const char* labels[] = {"Rouge", "Vert", "Bleu", "Bleu"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->GetItemText(i), labels[i]);
    EXPECT_TRUE(list->HasFlag(wxLC_REPORT) && list->HasFlag(wxLC_NO_HEADER));
    EXPECT_EQ(list->GetColumnCount(), 1);
    EXPECT_FALSE(list->HasFlag(wxLC_SINGLE_SEL));
    // Sorting would give Bleu, Bleu, Rouge, Vert instead of the catalogue order checked above.
    EXPECT_FALSE(list->HasFlag(wxLC_SORT_ASCENDING) || list->HasFlag(wxLC_SORT_DESCENDING));
    EXPECT_EQ(list->GetParent(), frame->photoPanel->GetParent());
    EXPECT_TRUE(log.entries.empty()) << log.dump();
}

TEST_F(BrowserTest, TheFirstPhotoIsShownAtItsCreationSizeFitWithNothingSelected)
{
    EXPECT_EQ(shownLabel(), "Rouge");
    EXPECT_EQ(frame->photoPanel->lieuText->GetValue(), "Arles");
    EXPECT_TRUE(selection().empty());
    // Fitted before the first layout: to the view's 300 x 200 less its border.
    const wxSize border = view->GetSize() - view->GetClientSize();
    const wxSize fitted = fitSize(wxSize(300, 200) - border, wxSize(800, 600));
    // Without this growth, the creation-time fit and a fit to the present area could be the same
    // box, and the next check would prove nothing.
    ASSERT_GT(view->GetClientSize().x, 300 - border.x);   // laid out larger since
    EXPECT_EQ(waitForColourBox(view, red, centred(fitted)), centred(fitted));

    // Selecting it fits it again, to the area it has now.
    click(0);
    expectShown(red, wxSize(800, 600));
}

TEST_F(BrowserTest, AClickShowsThatPhoto)
{
    click(2);
    EXPECT_EQ(selection(), std::vector<long>{2});
    EXPECT_EQ(shownLabel(), "Bleu");
    EXPECT_EQ(frame->photoPanel->dateText->GetValue(), "2021");
    // Rouge, with "Arles", was on display before this click and Vert had not been opened. "Vire"
    // thus comes from the preceding catalogue record, not from what the panel last showed.
    EXPECT_EQ(frame->photoPanel->lieuText->GetValue(), "Vire");   // carried over
    expectShown(blue, wxSize(600, 800));

    click(1);
    EXPECT_EQ(shownLabel(), "Vert");
    expectShown(green, wxSize(150, 100));

    click(3);   // the second "Bleu" is a photo of its own
    EXPECT_EQ(frame->photoPanel->themeText->GetValue(), "Doublon");
    expectShown(yellow, wxSize(100, 60));
}

TEST_F(BrowserTest, ExtendingTheSelectionShowsTheItemThatJoinedLast)
{
    click(1);
    click(3, wxMOD_CONTROL);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(selection(), (std::vector<long>{1, 3}));
    EXPECT_EQ(frame->photoPanel->themeText->GetValue(), "Doublon");
    click(0, wxMOD_CONTROL);
    // Clicked in the order 1, 3, 0 but listed by row. The panel follows the newest item, so it
    // shows Rouge.
    EXPECT_EQ(selection(), (std::vector<long>{0, 1, 3}));
    EXPECT_EQ(shownLabel(), "Rouge");
    expectShown(red, wxSize(800, 600));

    // Leaving the selection changes nothing shown.
    click(1, wxMOD_CONTROL);
    EXPECT_EQ(selection(), (std::vector<long>{0, 3}));
    EXPECT_EQ(shownLabel(), "Rouge");
    expectShown(red, wxSize(800, 600));
}

TEST_F(BrowserTest, ClickingEmptySpaceLeavesThePanelAsItWas)
{
    click(1);
    ASSERT_EQ(shownLabel(), "Vert");
    wxRect last;
    ASSERT_TRUE(list->GetItemRect(3, last));
    const wxPoint below(list->GetClientSize().x / 2, last.GetBottom() + 20);
    // Keeps the click inside the list but below its last row; a lower point would miss the
    // control.
    ASSERT_LT(below.y, list->GetClientSize().y);
    sim.MouseMove(list->ClientToScreen(below));
    settle();
    sim.MouseClick();
    settle();
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(shownLabel(), "Vert");
    expectShown(green, wxSize(150, 100));
}

TEST_F(BrowserTest, TheKeyboardMovesTheSelection)
{
    click(0);
    sim.Char(WXK_DOWN);
    // Waits for the first key to take effect before sending the next.
    EXPECT_TRUE(yieldUntil([this] { return shownLabel() == "Vert"; })) << shownLabel();
    sim.Char(WXK_END);
    EXPECT_TRUE(yieldUntil([this] {
        // Rows 2 and 3 are both labelled "Bleu", so the theme is what identifies the last one.
        return frame->photoPanel->themeText->GetValue() == "Doublon";
    }));
    expectShown(yellow, wxSize(100, 60));
    EXPECT_EQ(selection(), std::vector<long>{3});
}

TEST_F(BrowserTest, TheListStaysOneHundredPixelsWide)
{
    // Grows and then shrinks the same window, so the width must hold in both directions.
    for (const wxSize& size : {wxSize(450, 340), wxSize(900, 700), wxSize(300, 250)}) {
        frame->SetSize(size);
        settle();
        EXPECT_EQ(list->GetSize().x, 100) << size.x;
        const wxRect panel = frame->photoPanel->GetRect();
        // List and panel have the same parent, so their rectangles can be compared directly.
        EXPECT_EQ(panel.GetHeight(), list->GetSize().y) << size.x;
        EXPECT_GE(panel.x, list->GetRect().GetRight());
        EXPECT_LE(panel.GetRight(), frame->photoPanel->GetParent()->GetClientSize().x);
    }
}

TEST(LongLabel, TheListShowsItsStart)
{
    TempDir dir;
    // 1 << 20 is 1,048,576 characters, far beyond both the list's cut and the entry's limit.
    const std::string label(1 << 20, 'x');
    dir.write("photos.xml", "<photos><photo><nom>" + label + "</nom></photo></photos>");
    LogCapture log;
    auto* frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
    frame->Show(true);
    settle();
    auto* list = dynamic_cast<wxListCtrl*>(frame->FindWindow(ID_PHOTO_LIST));
    ASSERT_NE(list, nullptr);
    // The list shows 200 characters plus the ellipsis, 201 in all, while the catalogue keeps the
    // whole label.
    EXPECT_EQ(list->GetItemText(0), wxString(200, 'x') + wxString(L"…"));
    EXPECT_EQ(frame->catalogue[0]->nom.length(), label.size());
    // A GTK entry holds at most 65535 characters: the field shows what it can.
    const wxString field = frame->photoPanel->nomText->GetValue();
    // An empty field would also pass the prefix check below, so a minimum length is needed too.
    EXPECT_GT(field.length(), 60000u);
    EXPECT_TRUE(frame->catalogue[0]->nom.StartsWith(field));
    frame->Destroy();
}

TEST(EmptyBrowser, ShowsNothing)
{
    TempDir dir;
    dir.write("photos.xml", "<photos/>");
    auto* frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
    frame->Show(true);
    settle();
    auto* list = dynamic_cast<wxListCtrl*>(frame->FindWindow(ID_PHOTO_LIST));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetSize().x, 100);
    // With no records there is no current photo, so the pointer is null and code using it has to
    // allow for that.
    EXPECT_EQ(frame->photoPanel->photo, nullptr);
    EXPECT_EQ(frame->photoPanel->nomText->GetValue(), "");
    EXPECT_EQ(frame->photoPanel->view->shownBitmap(), nullptr);
    frame->Destroy();
}

}
