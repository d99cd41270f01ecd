/*
 * Drives the program's real window with simulated keys and mouse, then checks the full-screen
 * window by its state and by pixels grabbed from the screen. The fixture writes pictures and a
 * catalogue, opens the main frame on them and offers helpers that focus, press and wait. Windows
 * appear, paint and go away through the event loop, so a test acts, lets events run with settle or
 * yieldUntil, and looks only then. After full screen closes, the list's selection tells which
 * photo was shown last.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "fullscreen/fullscreenentry.h"
#include "fullscreen/fullscreenlayout.h"
#include "main.h"
#include "testutil.h"
#include "windowmanager.h"

namespace {

const wxColour red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);

// Every pixel of a neighbourhood differs from its neighbours: a shift of
// one pixel or a resampling shows.
wxImage patterned(int w, int h)
{
    // The buffer is left uncleared because the loop below writes every byte of it.
    wxImage image(w, h, false);
    unsigned char* p = image.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) {
            // Red repeats every 251 columns and green every 241 rows; blue changes from block to
            // block so that a repeat is not mistaken for the first one. Pixel (0, 0) is (0, 0, 0),
            // while (251, 0) has the same red and green but blue 9.
            p[0] = static_cast<unsigned char>(x % 251);
            p[1] = static_cast<unsigned char>(y % 241);
            p[2] = static_cast<unsigned char>((x / 251 + 7 * (y / 241)) * 9 % 256);
        }
    return image;
}

wxColour pixel(const wxImage& image, const wxPoint& at)
{
    // The point must lie inside the image, so callers that look around a pixel have to keep their
    // whole neighbourhood within it.
    return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
}

// The program's window under a real window manager, on a catalogue of a
// picture larger than the screen, one smaller, one missing, a tall one and
// a patterned one.
class FullScreenTest : public testing::Test
{
protected:
    // One window manager serves the whole suite; each test makes its own frame under it.
    static void SetUpTestSuite() { manager = std::make_unique<WindowManager>(); }
    static void TearDownTestSuite() { manager.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(WindowManager::running()) << "openbox did not start";
        writePicture("rouge.png", 2000, 1500, red);
        writePicture("vert.png", 300, 200, green);
        writePicture("bleu.png", 1500, 2500, blue);
        // Kept in memory as the reference for showsOwnPixels. PNG loses nothing, so the pixels the
        // program decodes are these.
        pattern = patterned(2600, 2000);
        pattern.SaveFile("motif.png", wxBITMAP_TYPE_PNG);
        // The catalogue must be on disk before the frame is made, since the frame's constructor
        // loads it: its five photos are counted right afterwards. No file is written for
        // absente.png, which gives the photo without a picture.
        dir.write("photos.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><photos>"
                  "<photo><nom>Rouge</nom><img>rouge.png</img><lieu>Arles</lieu>"
                  "<date>2020</date><theme>Couleur</theme></photo>"
                  "<photo><nom>Vert</nom><img>vert.png</img><lieu></lieu><date></date>"
                  "<theme></theme></photo>"
                  "<photo><nom>Absente</nom><img>absente.png</img><lieu>Brest</lieu></photo>"
                  "<photo><nom>Bleu</nom><img>bleu.png</img></photo>"
                  "<photo><nom>Motif</nom><img>motif.png</img></photo>"
                  "</photos>");
        frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
        list = dynamic_cast<wxListCtrl*>(frame->FindWindow(ID_PHOTO_LIST));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(frame->catalogue.size(), 5u);
        view = frame->photoPanel->view;
        frame->Show(true);
        ASSERT_TRUE(yieldUntil([this] { return view->IsShownOnScreen(); }));
        settle();
    }

    // Destroying a top-level window only schedules its deletion, so settle runs the loop to carry
    // it out before the next test opens its own windows.
    void TearDown() override
    {
        if (shown())
            shown()->Destroy();
        frame->Destroy();
        settle();
    }

    FullScreenEntry& entry() { return *frame->fullScreen; }
    // Null while no full-screen window is up. Tests ask again after closing one, because a pointer
    // kept from before no longer points to a window.
    FullScreen* shown() { return frame->fullScreen ? frame->fullScreen->window() : nullptr; }

    wxRect screen() const
    {
        // A frame that lies on no display is taken to be on the first one.
        const int d = wxDisplay::GetFromWindow(frame);
        return wxDisplay(d == wxNOT_FOUND ? 0u : unsigned(d)).GetGeometry();
    }

    // Selects a photo in the list as a click would, and gives the main window the keyboard.
    void select(long item)
    {
        list->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        focusMain();
    }

    void focusMain()
    {
        // Simulated keys go to whichever window has the keyboard, so the frame must be active
        // before a test presses anything meant for it.
        frame->Raise();
        list->SetFocus();
        yieldUntil([this] { return frame->IsActive(); });
        settle();
    }

    // Presses `key` and waits for the full-screen window to be up and to have the keyboard.
    void openWith(int key)
    {
        sim.Char(key);
        // The window manager sizes the window some time after it appears. Waiting for the canvas
        // to reach the screen's size keeps a test from comparing with a fit made for a smaller
        // area.
        ASSERT_TRUE(yieldUntil([this] {
            return shown() && shown()->IsShownOnScreen() && shown()->IsActive() &&
                   shown()->canvas()->GetClientSize() == screen().GetSize();
        })) << "no full-screen window";
        settle();
    }

    void press(int key, int modifiers = wxMOD_NONE)
    {
        sim.Char(key, modifiers);
        settle();
    }

    std::vector<long> selection() const
    {
        std::vector<long> items;
        // The search begins after the item given, so -1 takes in the first item.
        for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
             i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            items.push_back(i);
        return items;
    }

    // Waits until the screen under the canvas shows, around `at`, the
    // picture's own pixels around `source`.
    bool showsOwnPixels(const wxPoint& at, const wxPoint& source, int radius = 8)
    {
        // Grabs anew on each try, as the paint may come later than the input that caused it. With
        // a radius of 8, all 17 x 17 pixels must match at the same offsets, which a scaled picture
        // or one shifted by a pixel cannot do. Both points must be at least the radius away from
        // their edges.
        return yieldUntil([&] {
            const ScreenGrab grab(shown()->canvas());
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx)
                    if (grab.at(at.x + dx, at.y + dy) != pixel(pattern, source + wxPoint(dx, dy)))
                        return false;
            return true;
        });
    }

    static std::unique_ptr<WindowManager> manager;
    TempDir dir;
    LogCapture log;
    wxUIActionSimulator sim;
    // The frame is released through Destroy in TearDown; the list and the view are its children
    // and go with it, so none of these pointers is deleted here.
    MyFrame* frame = nullptr;
    wxListCtrl* list = nullptr;
    imageShow* view = nullptr;
    wxImage pattern;
};

std::unique_ptr<WindowManager> FullScreenTest::manager;

TEST_F(FullScreenTest, F11CoversTheScreenRightMovesOnEscapeSelectsThatPhotoInTheList)
{
    // Taken before full screen opens, to compare with the size after it closes.
    const wxSize size = frame->GetSize();
    focusMain();
    openWith(WXK_F11);
    FullScreen* fs = shown();
    EXPECT_EQ(fs->GetScreenRect(), screen());
    EXPECT_EQ(fs->shownIndex(), 0u);   // the photo the panel shows

    // Fitted to the whole screen by the view's own arithmetic and resampler.
    const wxImage& picture = frame->catalogue[0]->image;
    const wxSize fit = fitSize(screen().GetSize(), picture.GetSize());
    ASSERT_NE(fs->shownFit(), nullptr);
    EXPECT_EQ(fs->shownFit()->drawn, fit);
    // The same reduction done here, for the same area and scale factor, gives the bitmap size to
    // expect.
    const FittedBitmap same = fitBitmap(picture, screen().GetSize(), fs->GetContentScaleFactor());
    EXPECT_EQ(fs->shownFit()->bitmap.GetSize(), same.bitmap.GetSize());
    // The caption's band lies over the picture's bottom; without it the
    // whole fitted picture shows, black around it.
    const wxRect box = centredIn(fs->canvas(), fit);
    EXPECT_EQ(fs->bandText(), L"Rouge  \u2014  Arles  \u2014  2020  \u2014  Couleur");
    // The caption has to go first: its band would hide the lower part of the red box and make the
    // measured box too short.
    press('i');
    EXPECT_FALSE(fs->captionShown());
    EXPECT_EQ(waitForColourBox(fs->canvas(), red, box), box);
    // The picture is 4:3, so a screen of another shape leaves black bars. At 1280 x 1024 it is
    // drawn about 960 high, with some 32 black rows above it, where this point falls.
    EXPECT_EQ(ScreenGrab(fs->canvas()).at(2, 2), *wxBLACK);
    press('i');
    EXPECT_TRUE(fs->captionShown());

    // The next photo was made ready while idle: Right costs no reduction.
    ASSERT_TRUE(yieldUntil([&] { return fs->bitmaps().has(&frame->catalogue[1]->image); }));
    // Preparing neighbours ahead must not pile up memory: three bitmaps are the limit, however
    // many photos are visited.
    EXPECT_LE(fs->bitmaps().size(), 3u);
    press(WXK_RIGHT);
    EXPECT_EQ(fs->shownIndex(), 1u);
    EXPECT_TRUE(fs->shownPrepared());
    EXPECT_EQ(fs->bandText(), "Vert");
    const wxRect small = centredIn(fs->canvas(), wxSize(300, 200));   // never enlarged
    EXPECT_EQ(waitForColourBox(fs->canvas(), green, small), small);

    press(WXK_ESCAPE);
    // The window closes through the event loop, and the list is compared only once it has gone.
    ASSERT_TRUE(yieldUntil([this] { return shown() == nullptr; }));
    settle();
    EXPECT_EQ(selection(), std::vector<long>{1});
    EXPECT_EQ(frame->photoPanel->nomText->GetValue(), "Vert");
    // The panel fits the photo again to its own, smaller area, so the green box is worked out from
    // the view and not from the screen.
    const wxRect inView = centredIn(view, fitSize(view->GetClientSize(), wxSize(300, 200)));
    EXPECT_EQ(waitForColourBox(view, green, inView), inView);
    // The window as it was: its title, size, menus and status bar.
    EXPECT_EQ(frame->GetTitle(), "Visualisation de photos");
    EXPECT_EQ(frame->GetSize(), size);
    ASSERT_NE(frame->GetMenuBar(), nullptr);
    EXPECT_EQ(frame->GetMenuBar()->GetMenuCount(), 2u);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "photos.xml");
}

TEST_F(FullScreenTest, TheKeysMoveAndAPhotoWithoutPictureSaysSo)
{
    select(2);
    ASSERT_EQ(frame->photoPanel->nomText->GetValue(), "Absente");
    openWith(WXK_F11);
    FullScreen* fs = shown();
    ASSERT_EQ(fs->shownIndex(), 2u);
    EXPECT_EQ(fs->middleText(), "Image indisponible");
    // A missing picture does not take the caption away: the record's texts still show in the band.
    EXPECT_EQ(fs->bandText(), captionText(*frame->catalogue[2]));
    // White letters in the middle of the black screen (the band's are below).
    const wxSize size = screen().GetSize();
    wxRect text;
    EXPECT_TRUE(yieldUntil([&] {
        const ScreenGrab grab(fs->canvas());
        // Reset on each try, or letters found in an earlier grab would widen the box.
        text = wxRect();
        // Stops at three quarters of the height to leave out the band, whose letters are white
        // too.
        for (int y = 0; y < size.y * 3 / 4; ++y)
            for (int x = 0; x < size.x; ++x)
                if (grab.at(x, y) == *wxWHITE)
                    text = text.IsEmpty() ? wxRect(x, y, 1, 1) : text.Union(wxRect(x, y, 1, 1));
        const wxPoint centre(text.x + text.width / 2, text.y + text.height / 2);
        return !text.IsEmpty() && std::abs(centre.x - size.x / 2) < 20 &&
               std::abs(centre.y - size.y / 2) < 20 && text.height < size.y / 10;
    })) << text.x << "," << text.y << " " << text.width << "x" << text.height;

    // Each move starts from where the one before ended, so the order of the rows matters. From
    // photo 2, End goes to 4 and Right stays there; Home goes to 0 and Left stays there; the
    // remaining keys step up to 3 and back to 0.
    const struct
    {
        int key;
        size_t expected;
    } moves[] = {{WXK_END, 4},     {WXK_RIGHT, 4},  {WXK_HOME, 0},  {WXK_LEFT, 0},
                 {WXK_PAGEDOWN, 1}, {WXK_DOWN, 2},  {WXK_SPACE, 3}, {WXK_BACK, 2},
                 {WXK_UP, 1},       {WXK_PAGEUP, 0}};
    for (const auto& m : moves) {
        press(m.key);
        EXPECT_EQ(fs->shownIndex(), m.expected) << "key " << m.key;
        EXPECT_LE(fs->bitmaps().size(), 3u);
    }
    EXPECT_EQ(fs->middleText(), wxString());

    press(WXK_F11);   // F11 leaves too
    ASSERT_TRUE(yieldUntil([this] { return shown() == nullptr; }));
    settle();
    EXPECT_EQ(selection(), std::vector<long>{0});
    EXPECT_EQ(frame->photoPanel->nomText->GetValue(), "Rouge");
}

TEST_F(FullScreenTest, TheSlideshowAdvancesOnItsTimerWrapsAndPauses)
{
    // A slideshow's second of 40 ms; ten of them to begin with.
    entry().defaults.secondMs = 40;
    // Set before F5, since the window takes its starting interval from these defaults.
    entry().defaults.interval = 10;
    select(3);
    openWith(WXK_F5);
    FullScreen* fs = shown();
    EXPECT_TRUE(fs->slideshowRunning());
    EXPECT_EQ(fs->shownIndex(), 3u);   // the selected photo
    EXPECT_EQ(fs->interval(), 10);
    // Down to one second and no further, then up to five; the band tells each.
    for (int i = 0; i < 10; ++i)
        press('-');
    // Nine presses bring 10 down to 1, and the tenth has to leave it there.
    EXPECT_EQ(fs->interval(), 1);
    EXPECT_NE(fs->bandText().Find(intervalText(1)), wxNOT_FOUND);
    // Sent with Shift held, as on keyboards where + is the shifted character. Four presses bring 1
    // up to 5, so a photo now stays 5 x 40 = 200 ms.
    for (int i = 0; i < 4; ++i)
        press('+', wxMOD_SHIFT);
    EXPECT_EQ(fs->interval(), 5);
    EXPECT_NE(fs->bandText().Find(intervalText(5)), wxNOT_FOUND);
    EXPECT_NE(fs->bandText().Find(captionText(*frame->catalogue[fs->shownIndex()])), wxNOT_FOUND);

    // One photo after the other, round from the last to the first.
    std::vector<size_t> seen{fs->shownIndex()};
    // Notes each change of photo as it polls. Seven entries are six steps, more than the five
    // photos, so the round from last to first is bound to be among them.
    ASSERT_TRUE(yieldUntil([&] {
        if (fs->shownIndex() != seen.back())
            seen.push_back(fs->shownIndex());
        return seen.size() >= 7;
    }));
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], (seen[i - 1] + 1) % 5) << "step " << i;
    // The first entry is left out because it is the starting photo, not one the timer reached.
    EXPECT_NE(std::find(seen.begin() + 1, seen.end(), 0u), seen.end());

    press('p');
    ASSERT_TRUE(fs->slideshowPaused());
    EXPECT_NE(fs->bandText().Find(pauseText(true)), wxNOT_FOUND);
    // Read after the pause has taken effect, so a last step of the timer cannot make the photo
    // differ.
    const size_t at = fs->shownIndex();
    // Thirty intervals pass: the photo stays.
    yieldUntil([] { return false; }, 1.5);
    EXPECT_EQ(fs->shownIndex(), at);
    press('p');
    EXPECT_TRUE(fs->slideshowRunning());
    ASSERT_TRUE(yieldUntil([&] { return fs->shownIndex() != at; }));

    // A key moves and the slideshow goes on from there.
    press(WXK_END);
    EXPECT_TRUE(fs->slideshowRunning());
    // Keys stop at the last photo, so only the slideshow's own step can lead from 4 to 0. Getting
    // there shows that the timer outlived the key.
    ASSERT_TRUE(yieldUntil([&] { return fs->shownIndex() == 0u; }));

    press(WXK_ESCAPE);
    ASSERT_TRUE(yieldUntil([this] { return shown() == nullptr; }));
    settle();
    // The timer decides which photo was up at Escape, so the test compares the selection with the
    // panel's photo instead of a fixed index.
    ASSERT_EQ(selection().size(), 1u);
    EXPECT_EQ(frame->photoPanel->photo, frame->catalogue[size_t(selection()[0])].get());
}

TEST_F(FullScreenTest, ActualPixelsShowThePicturesOwnPixelsAtThePointerAndDragPans)
{
    select(4);
    openWith(WXK_F11);
    FullScreen* fs = shown();
    wxWindow* canvas = fs->canvas();
    const wxSize area = canvas->GetClientSize();
    const wxSize fit = fitSize(area, pattern.GetSize());
    // Without a reduction, the fit and the actual pixels would look alike and the checks below
    // would prove nothing.
    ASSERT_LT(fit.x, pattern.GetWidth());   // reduced in the fit

    const wxPoint pointer(400, 300);
    sim.MouseMove(canvas->ClientToScreen(pointer));
    settle();
    press('z');
    ASSERT_TRUE(fs->inActualPixels());
    // Worked out from the fit alone, not asked of the window. On a 1280 x 1024 screen the picture
    // is drawn about 1280 x 984 from row 20, so pointer (400, 300) falls on about pixel (812,
    // 569).
    const wxPoint source = pictureAt(area, fit, pattern.GetSize(), pointer);
    EXPECT_TRUE(showsOwnPixels(pointer, source)) << source.x << "," << source.y;
    EXPECT_LE(fs->bitmaps().size(), 2u);   // the part on screen is the third bitmap

    // Dragging carries the picture with the pointer.
    const wxPoint moved = pointer + wxPoint(-100, -50);
    // Press, two moves and release are each settled apart, so that the window handles them as
    // separate events of one drag.
    sim.MouseDown();
    settle();
    sim.MouseMove(canvas->ClientToScreen(pointer + wxPoint(-50, -25)));
    settle();
    sim.MouseMove(canvas->ClientToScreen(moved));
    settle();
    sim.MouseUp();
    settle();
    // The same picture pixel is now expected 100 to the left and 50 higher, under the moved
    // pointer.
    EXPECT_TRUE(showsOwnPixels(moved, source));

    // Z again, and a move to another photo, come back to the fit.
    press('z');
    EXPECT_FALSE(fs->inActualPixels());
    ASSERT_NE(fs->shownFit(), nullptr);
    EXPECT_EQ(fs->shownFit()->drawn, fit);
    // A middle click does what Z does; leaving by the arrow key then has to drop this mode as well
    // as change the photo.
    sim.MouseClick(wxMOUSE_BTN_MIDDLE);
    settle();
    EXPECT_TRUE(fs->inActualPixels());
    press(WXK_LEFT);
    EXPECT_EQ(fs->shownIndex(), 3u);
    EXPECT_FALSE(fs->inActualPixels());
    press(WXK_ESCAPE);
    ASSERT_TRUE(yieldUntil([this] { return shown() == nullptr; }));
}

TEST_F(FullScreenTest, AMiddleClickOnThePictureOpensItsOwnPixelsThereADoubleClickTheFit)
{
    select(4);
    // Forty by thirty units inside the drawn picture, so that the click lands on the picture and
    // not on the background around it.
    const wxPoint at = centredIn(view, view->shownSize()).GetPosition() + wxPoint(40, 30);
    // Computed while the main view is still in front, from the size at which it draws the picture.
    const wxPoint source = pictureAt(view->GetClientSize(), view->shownSize(), pattern.GetSize(), at);
    sim.MouseMove(view->ClientToScreen(at));
    settle();
    sim.MouseClick(wxMOUSE_BTN_MIDDLE);
    ASSERT_TRUE(yieldUntil([this] { return shown() && shown()->IsShownOnScreen(); }));
    settle();
    ASSERT_TRUE(shown()->inActualPixels());
    // The mouse has not moved, but the full-screen canvas has another origin than the view, so the
    // pointer's position is read again in its coordinates.
    const wxPoint pointer = shown()->canvas()->ScreenToClient(wxGetMousePosition());
    EXPECT_TRUE(showsOwnPixels(pointer, source));
    // A double-click leaves, and one on the main picture opens the fit.
    sim.MouseDblClick();
    ASSERT_TRUE(yieldUntil([this] { return shown() == nullptr; }));
    settle();
    EXPECT_EQ(selection(), std::vector<long>{4});
    // The pointer is put back over the picture, as the double-click below acts on whatever lies
    // under it.
    sim.MouseMove(view->ClientToScreen(at));
    settle();
    sim.MouseDblClick();
    ASSERT_TRUE(yieldUntil([this] { return shown() && shown()->IsShownOnScreen(); }));
    EXPECT_FALSE(shown()->inActualPixels());
    EXPECT_EQ(shown()->shownIndex(), 4u);
}

TEST_F(FullScreenTest, ThePointerHidesWhenStillAndThePictureMenuShowsTheKeys)
{
    // Set before opening, so that the new window hides the pointer after 50 ms of rest.
    entry().defaults.pointerHideMs = 50;
    focusMain();
    openWith(WXK_F11);
    ASSERT_TRUE(yieldUntil([this] { return shown()->pointerHidden(); }));
    sim.MouseMove(shown()->canvas()->ClientToScreen(wxPoint(200, 200)));
    ASSERT_TRUE(yieldUntil([this] { return !shown()->pointerHidden(); }, 1));

    // Built directly instead of popped up, since a popup menu would hold the test in its own loop
    // until dismissed. The test owns the menu.
    const std::unique_ptr<wxMenu> menu = FullScreenEntry::pictureMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 2u);
    // The text after the tab is the shortcut the menu displays beside the entry.
    EXPECT_EQ(menu->FindItem(FullScreenEntry::ID_FULL_SCREEN)->GetItemLabel(), L"Plein écran\tF11");
    EXPECT_EQ(menu->FindItem(FullScreenEntry::ID_SLIDESHOW)->GetItemLabel(), L"Diaporama\tF5");
}

}
