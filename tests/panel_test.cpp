/*
 * Tests the panel that shows one record, its four text fields and its picture, in a real frame on
 * a display. The fixture writes two pictures of one colour each, makes a record from each and
 * waits until the panel is on screen. The tests then hand records to setPhoto and compare the
 * fields, the pixels grabbed from the screen and the layout. One also types into a field.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "photo.h"
#include "testutil.h"

namespace {

class PanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        writePicture("rouge.png", 120, 80, wxColour(255, 0, 0));
        writePicture("bleu.png", 60, 40, wxColour(0, 0, 255));
        first = std::make_unique<Photo>(0, L"Été", "rouge.png", "Nice", "1er mai", "Mer");
        second = std::make_unique<Photo>(1, "Hiver", "bleu.png", "Chamonix", "", "Montagne");
        frame = new wxFrame(nullptr, wxID_ANY, "panneau", wxPoint(50, 50), wxSize(500, 400));
        panel = new wxPhoto(frame, wxID_ANY);
        frame->Show(true);
        ASSERT_TRUE(yieldUntil([this] { return panel->IsShownOnScreen(); }));
        settle();
    }

    // The frame owns the panel, its child window, so neither is deleted through the fixture's
    // pointers.
    void TearDown() override { frame->Destroy(); }

    std::vector<wxString> fields() const
    {
        return {panel->nomText->GetValue(), panel->lieuText->GetValue(),
                panel->dateText->GetValue(), panel->themeText->GetValue()};
    }

    TempDir dir;
    std::unique_ptr<Photo> first, second;
    wxFrame* frame;
    wxPhoto* panel;
};

TEST_F(PanelTest, StartsEmpty)
{
    EXPECT_EQ(panel->photo, nullptr);
    EXPECT_EQ(fields(), std::vector<wxString>(4));
    EXPECT_EQ(panel->view->shownBitmap(), nullptr);
    EXPECT_EQ(panel->GetWindowStyleFlag() & wxCLIP_CHILDREN, wxCLIP_CHILDREN);
}

TEST_F(PanelTest, ShowsTheRecordsTextsAndPicture)
{
    panel->setPhoto(first.get());
    EXPECT_EQ(panel->photo, first.get());
    EXPECT_EQ(fields(), (std::vector<wxString>{L"Été", "Nice", "1er mai", "Mer"}));
    const wxRect centred = centredIn(panel->view, wxSize(120, 80));
    EXPECT_EQ(waitForColourBox(panel->view, wxColour(255, 0, 0), centred), centred);

    panel->setPhoto(second.get());
    EXPECT_EQ(fields(), (std::vector<wxString>{"Hiver", "Chamonix", "", "Montagne"}));
    const wxRect blue = centredIn(panel->view, wxSize(60, 40));
    EXPECT_EQ(waitForColourBox(panel->view, wxColour(0, 0, 255), blue), blue);
    // The blue picture is smaller than the red one, so a red border would remain if the old
    // picture were not erased.
    EXPECT_EQ(ScreenGrab(panel->view).find(wxColour(255, 0, 0)), wxRect());
}

TEST_F(PanelTest, TheFieldsShareOneRowBelowThePicture)
{
    const wxSize area = panel->GetClientSize();
    const wxTextCtrl* row[] = {panel->nomText, panel->lieuText, panel->dateText, panel->themeText};
    int x = 0;
    for (const wxTextCtrl* field : row) {
        const wxRect r = field->GetRect();
        EXPECT_EQ(r.x, x);
        // GetBottom and GetRight give the last pixel inside the rectangle, hence the 1 taken off
        // here and the 1 added for the next field's left edge.
        EXPECT_EQ(r.GetBottom(), area.y - 1);
        // The width need not divide by four: 498 pixels would be 124.5 apiece, so one pixel either
        // way is allowed.
        EXPECT_LE(std::abs(r.width - area.x / 4), 1);
        x = r.GetRight() + 1;
    }
    EXPECT_EQ(x, area.x);
    const wxRect view = panel->view->GetRect();
    EXPECT_EQ(view, wxRect(0, 0, area.x, row[0]->GetRect().y));
}

TEST_F(PanelTest, TypedTextIsReplacedByTheNextRecordAndChangesNothing)
{
    panel->setPhoto(first.get());
    wxUIActionSimulator sim;
    const wxRect field = panel->lieuText->GetScreenRect();
    sim.MouseMove(field.GetPosition() + wxPoint(field.width / 2, field.height / 2));
    sim.MouseClick();
    settle();
    sim.Text(" sud");
    ASSERT_TRUE(yieldUntil([this] { return panel->lieuText->GetValue().EndsWith(" sud"); }))
        << panel->lieuText->GetValue();

    panel->setPhoto(second.get());
    EXPECT_EQ(panel->lieuText->GetValue(), "Chamonix");
    panel->setPhoto(first.get());
    EXPECT_EQ(panel->lieuText->GetValue(), "Nice");
    // The typed text went into the control alone; the record keeps its own.
    EXPECT_EQ(first->lieu, "Nice");
}

}
