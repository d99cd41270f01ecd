// Reading the catalogue again after it, or a picture it lists, changed on
// disk while the viewer runs: offered, never done by itself, the photo shown
// kept, the old pictures let go of before the new ones are granted memory.

#include <malloc.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/listctrl.h>
#include <wx/progdlg.h>

#include "load/decodeclient.h"
#include "loadprogress.h"
#include "main.h"
#include "reloadoffer.h"
#include "testutil.h"

namespace {

const wxColour red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);

std::string photoXml(const std::string& nom, const std::string& img)
{
    return "<photo><nom>" + nom + "</nom><img>" + img + "</img></photo>";
}

std::string catalogueOf(const std::string& photos)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><photos>" + photos + "</photos>";
}

wxColour colourOf(const wxImage& image)
{
    return image.IsOk() ? wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0))
                        : wxColour();
}

class ReloadTest : public testing::Test
{
protected:
    void start(const std::string& photos)
    {
        dir.write("photos.xml", catalogueOf(photos));
        frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
        list = dynamic_cast<wxListCtrl*>(frame->FindWindow(ID_PHOTO_LIST));
        ASSERT_NE(list, nullptr);
        frame->Show(true);
        ASSERT_TRUE(yieldUntil([this] { return frame->IsShownOnScreen(); }));
        // The watch begins once the event loop has the frame.
        ASSERT_TRUE(yieldUntil([this] { return frame->watch->folders() > 0; }));
        settle();
    }

    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        settle();
    }

    void select(long item)
    {
        frame->tools->select(item);
        settle();
    }

    ReloadOffer* offer() const { return ReloadOffer::of(frame); }
    bool offered() const { return offer() && offer()->IsShown(); }

    // The user's "Recharger".
    void acceptOffer()
    {
        auto* button = dynamic_cast<wxButton*>(offer()->FindWindow(wxID_REFRESH));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetLabel(), L"Recharger");
        wxCommandEvent click(wxEVT_BUTTON, wxID_REFRESH);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    long selected() const { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
    wxString shownLabel() const { return frame->photoPanel->nomText->GetValue(); }

    TempDir dir;
    MyFrame* frame = nullptr;
    wxListCtrl* list = nullptr;
};

TEST_F(ReloadTest, AnEditedCatalogueIsOfferedAndReadAgainWithTheSelectionKept)
{
    writePicture("r.png", 40, 30, red);
    writePicture("v.png", 40, 30, green);
    writePicture("b.png", 40, 30, blue);
    start(photoXml("Rouge", "r.png") + photoXml("Vert", "v.png") + photoXml("Bleu", "b.png"));
    ASSERT_EQ(frame->catalogue.size(), 3u);
    select(2);
    ASSERT_EQ(shownLabel(), L"Bleu");
    const Photo* before = frame->catalogue[0].get();
    EXPECT_FALSE(offered());

    // A photo added before the one shown, another's label changed.
    dir.write("photos.xml", catalogueOf(photoXml("Rouge", "r.png") + photoXml("Nouvelle", "v.png") +
                                        photoXml(std::string(u8"Vert foncé"), "v.png") +
                                        photoXml("Bleu", "b.png")));
    ASSERT_TRUE(yieldUntil([this] { return offered(); })) << "no offer to reload";
    // Nothing is read again by itself.
    settle();
    EXPECT_EQ(frame->catalogue.size(), 3u);
    EXPECT_EQ(frame->catalogue[0].get(), before);
    EXPECT_EQ(shownLabel(), L"Bleu");

    acceptOffer();
    ASSERT_TRUE(yieldUntil([this] { return frame->catalogue.size() == 4u; }));
    settle();
    EXPECT_FALSE(offered());
    EXPECT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(frame->catalogue[2]->nom, L"Vert foncé");
    // The same photo, now one further down.
    EXPECT_EQ(selected(), 3);
    EXPECT_EQ(list->GetSelectedItemCount(), 1);
    EXPECT_EQ(shownLabel(), L"Bleu");
    EXPECT_EQ(frame->photoPanel->photo, frame->catalogue[3].get());
    ASSERT_NE(frame->photoPanel->view->shownBitmap(), nullptr);

    // Its label gone: the photo at the same position.
    dir.write("photos.xml", catalogueOf(photoXml("Rouge", "r.png") + photoXml("Nouvelle", "v.png") +
                                        photoXml("Vert", "v.png") + photoXml("Azur", "b.png")));
    ASSERT_TRUE(yieldUntil([this] { return offered(); }));
    acceptOffer();
    ASSERT_TRUE(yieldUntil([this] { return frame->catalogue[3]->nom == L"Azur"; }));
    settle();
    EXPECT_EQ(selected(), 3);
    EXPECT_EQ(shownLabel(), L"Azur");
}

TEST_F(ReloadTest, AReplacedPictureIsOfferedAndShownAfterTheReload)
{
    writePicture("r.png", 40, 30, red);
    writePicture("v.png", 40, 30, green);
    start(photoXml("Rouge", "r.png") + photoXml("Vert", "v.png"));
    select(1);
    ASSERT_EQ(colourOf(frame->catalogue[1]->image), green);

    // A file of the folder that the catalogue does not list changes nothing.
    writePicture("autre.png", 10, 10, blue);
    settle();
    EXPECT_FALSE(offered());

    // Replaced as editors save: written beside it, then renamed over it.
    writePicture("v.png.tmp", 60, 50, blue);
    ASSERT_TRUE(wxRenameFile("v.png.tmp", "v.png", true));
    ASSERT_TRUE(yieldUntil([this] { return offered(); })) << "no offer to reload";
    EXPECT_EQ(colourOf(frame->catalogue[1]->image), green);   // not read again yet

    acceptOffer();
    ASSERT_TRUE(yieldUntil([this] { return colourOf(frame->catalogue[1]->image) == blue; }));
    settle();
    EXPECT_EQ(frame->catalogue[1]->image.GetSize(), wxSize(60, 50));
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(shownLabel(), L"Vert");
    ASSERT_NE(frame->photoPanel->view->shownBitmap(), nullptr);
    EXPECT_EQ(frame->photoPanel->view->shownSize(), wxSize(60, 50));
    // The view shows the new picture.
    const wxRect box = waitForColourBox(frame->photoPanel->view, blue,
                                        centredIn(frame->photoPanel->view, wxSize(60, 50)));
    EXPECT_EQ(box, centredIn(frame->photoPanel->view, wxSize(60, 50)));
}

// A catalogue broken on disk is reported at the reload as at a start-up, and
// a later repair is offered again.
TEST_F(ReloadTest, ABrokenCatalogueIsReportedAsAtStartUpAndItsRepairOfferedAgain)
{
    writePicture("r.png", 40, 30, red);
    writePicture("v.png", 40, 30, green);
    const std::string good = catalogueOf(photoXml("Rouge", "r.png") + photoXml("Vert", "v.png"));
    start(photoXml("Rouge", "r.png") + photoXml("Vert", "v.png"));
    select(1);

    dir.write("photos.xml", "<photos><photo><nom>Rock & Roll</nom></photo></photos>");
    ASSERT_TRUE(yieldUntil([this] { return offered(); }));
    DialogRecorder dialogs;
    LogCapture log;
    acceptOffer();
    ASSERT_TRUE(yieldUntil([&] { return !dialogs.shown.empty(); }));
    settle();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].message, L"Fichier mal formé");
    EXPECT_EQ(dialogs.shown[0].caption, "Message");
    EXPECT_TRUE(frame->catalogue.empty());
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(shownLabel(), wxString());
    EXPECT_EQ(frame->photoPanel->view->shownBitmap(), nullptr);
    EXPECT_TRUE(log.dump().Contains("XML parsing error")) << log.dump();

    dir.write("photos.xml", good);
    ASSERT_TRUE(yieldUntil([this] { return offered(); }));
    acceptOffer();
    ASSERT_TRUE(yieldUntil([this] { return frame->catalogue.size() == 2u; }));
    settle();
    // None was shown: the first photo, unselected, as at start-up.
    EXPECT_EQ(shownLabel(), L"Rouge");
    EXPECT_EQ(selected(), -1);
}

// Closes the load's progress window, as its close box would, once it is on
// screen and has counted `after` photos.
class CloseProgress : public wxEventFilter
{
public:
    explicit CloseProgress(int after) : after(after) { wxEvtHandler::AddFilter(this); }
    ~CloseProgress() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        auto* dialog = window ? dynamic_cast<wxProgressDialog*>(wxGetTopLevelParent(window)) : nullptr;
        if (!closed && dialog && dialog->IsShownOnScreen() && dialog->GetValue() >= after) {
            closed = true;
            dialog->Close();
        }
        return Event_Skip;
    }
    bool closed = false;

private:
    int after;
};

// A long reload shows the start-up's progress window, and stopping it
// stops the reload as it stops a start-up.
TEST_F(ReloadTest, ALongReloadShowsTheProgressWindowAndStopsAsAStartUpDoes)
{
    wxImage noise(320, 240, false);
    std::mt19937 random(7);
    for (int i = 0; i < 320 * 240 * 3; ++i)
        noise.GetData()[i] = static_cast<unsigned char>(random());
    noise.SaveFile("noise.jpg", wxBITMAP_TYPE_JPEG);
    const size_t total = 1500;
    std::string photos;
    for (size_t i = 0; i < total; ++i)
        photos += photoXml("photo " + std::to_string(i), "noise.jpg");
    start(photos);
    ASSERT_EQ(frame->catalogue.size(), total);
    select(1);

    dir.write("photos.xml", catalogueOf(photoXml("nouvelle", "noise.jpg") + photos));
    ASSERT_TRUE(yieldUntil([this] { return offered(); }));
    const std::chrono::milliseconds delay = LoadProgress::delay;
    LoadProgress::delay = std::chrono::milliseconds(0);
    LogCapture log;
    CloseProgress stopper(20);
    acceptOffer();
    ASSERT_TRUE(yieldUntil([&] { return frame->catalogue.size() == total + 1; }));
    LoadProgress::delay = delay;
    settle();
    EXPECT_TRUE(stopper.closed) << "no progress window";
    size_t decoded = 0;
    while (decoded <= total && frame->catalogue[decoded]->image.IsOk())
        ++decoded;
    EXPECT_GT(decoded, 0u);
    EXPECT_LT(decoded, total + 1) << "the reload was not stopped";
    const wxString report = wxString::Format(
        L"Chargement arrêté : %zu photos sur %zu n'ont pas été chargées.", total + 1 - decoded, total + 1);
    EXPECT_TRUE(log.has(wxLOG_Error, report)) << log.dump();
    // The photo shown before, one further down now.
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(shownLabel(), L"photo 1");
}

// What the process holds in the C library's heap and mappings.
// The memory check is fed a room of seven pictures less what the process
// has allocated since before the frame: the four pictures and the decoding
// of one more with room to spare, but not eight pictures at once. A reload
// that held the old pictures while the new ones are decoded runs out of
// room before the last.
TEST_F(ReloadTest, TheOldPicturesAreLetGoOfBeforeTheNewOnesAreGranted)
{
    // The room is the C library's heap: it holds the pictures only when they
    // are decoded in this process. A helper's large picture is a mapping of
    // its own, which the heap's figures do not count (ReloadTests.InProcess).
    if (!decodingInProcess())
        GTEST_SKIP() << "the pictures are decoded in the helpers";
    const int side = 2000;
    const char* names[] = {"a.png", "b.png", "c.png", "d.png"};
    std::string photos;
    for (const char* name : names) {
        writePicture(name, side, side, green);
        photos += photoXml(name, name);
    }
    const uint64_t pixels = uint64_t(side) * side * 3;
    // A picture's decoding needs more than its pixels, less than four times them.
    const uint64_t room = 7 * pixels;
    const uint64_t baseline = heapInUse();
    const MemoryBudget::Source previous = MemoryBudget::process().setSource([&] {
        const uint64_t now = heapInUse();
        const uint64_t taken = now > baseline ? now - baseline : 0;
        return roomOf(taken < room ? room - taken : 0);
    });
    LogCapture log;
    start(photos);
    ASSERT_EQ(frame->catalogue.size(), 4u);
    for (const auto& photo : frame->catalogue)
        ASSERT_TRUE(photo->image.IsOk()) << "the start-up left a picture out: " << log.dump();
    select(0);

    writePicture("b.png", side, side, blue);
    ASSERT_TRUE(yieldUntil([this] { return offered(); }));
    acceptOffer();
    ASSERT_TRUE(yieldUntil([this] { return colourOf(frame->catalogue[1]->image) == blue; }))
        << log.dump();
    settle();
    MemoryBudget::process().setSource(previous);
    for (const auto& photo : frame->catalogue)
        EXPECT_TRUE(photo->image.IsOk()) << photo->nom;
    EXPECT_FALSE(log.has(wxLOG_Error, L"Mémoire insuffisante : 1 photo sur 4 n'a pas été chargée."))
        << log.dump();
    for (const LogCapture::Entry& entry : log.entries)
        EXPECT_FALSE(entry.text.StartsWith(L"Mémoire insuffisante")) << entry.text;
}

}
