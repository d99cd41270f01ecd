#include <algorithm>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "fullscreenentry.h"
#include "main.h"
#include "testutil.h"
#include "viewtools.h"
#include "windowmanager.h"
#include "zoomlayout.h"

namespace {

const wxColour red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), yellow(255, 255, 0);

// Each pixel tells where it is: red the column modulo 251, green the row
// modulo 241; what the screen shows at a point says which picture pixel it is.
wxImage patterned(int w, int h)
{
    wxImage image(w, h, false);
    unsigned char* p = image.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) {
            p[0] = static_cast<unsigned char>(x % 251);
            p[1] = static_cast<unsigned char>(y % 241);
            p[2] = static_cast<unsigned char>((x / 251 + 7 * (y / 241)) * 9 % 256);
        }
    return image;
}

wxColour pixel(const wxImage& image, const wxPoint& at)
{
    return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
}

// A picture whose quarters are red, green (top right), blue (bottom left)
// and yellow: where the red one is says how it is turned.
wxImage quarters(int w, int h)
{
    wxImage image(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const wxColour& c = y < h / 2 ? (x < w / 2 ? red : green) : (x < w / 2 ? blue : yellow);
            image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
        }
    return image;
}

// The whole client area as the screen shows it, to compare two moments.
std::vector<wxColour> screenOf(wxWindow* window)
{
    const ScreenGrab grab(window);
    std::vector<wxColour> out;
    for (int y = 0; y < grab.size().y; ++y)
        for (int x = 0; x < grab.size().x; ++x)
            out.push_back(grab.at(x, y));
    return out;
}

// The wheel turned one notch with Ctrl held, at the pointer.
void ctrlWheel(wxUIActionSimulator& sim, bool up)
{
    static Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    sim.KeyDown(WXK_CONTROL);
    settle();
    XTestFakeButtonEvent(display, up ? 4 : 5, True, CurrentTime);
    XTestFakeButtonEvent(display, up ? 4 : 5, False, CurrentTime);
    XFlush(display);
    settle();
    sim.KeyUp(WXK_CONTROL);
    settle();
}

wxString clipboardText()
{
    wxClipboardLocker lock;
    wxTextDataObject text;
    if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(text))
        return "(no text)";
    return text.GetText();
}

wxImage clipboardImage()
{
    wxClipboardLocker lock;
    wxBitmapDataObject data;
    if (!lock || !wxTheClipboard->IsSupported(wxDF_BITMAP) || !wxTheClipboard->GetData(data))
        return wxImage();
    return data.GetBitmap().ConvertToImage();
}

bool sameImage(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + size_t(a.GetWidth()) * a.GetHeight() * 3, b.GetData());
}

// A place of 300 characters.
std::string longPlace()
{
    std::string place;
    while (place.size() < 300)
        place += "Saint-Jean-de-Luz, Ciboure et la corniche basque ";
    return place.substr(0, 300);
}

// The program's window under a real window manager on a catalogue of a
// patterned picture much larger than the view, a small one of four
// coloured quarters, a green one, and the green one again with a place of
// 300 characters.
class ToolsTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { manager = std::make_unique<WindowManager>(); }
    static void TearDownTestSuite() { manager.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(WindowManager::running()) << "openbox did not start";
        pattern = patterned(2600, 2000);
        pattern.SaveFile("motif.png", wxBITMAP_TYPE_PNG);
        corners = quarters(120, 80);
        corners.SaveFile("coins.png", wxBITMAP_TYPE_PNG);
        writePicture("vert.png", 100, 80, green);
        dir.write("photos.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><photos>"
                  "<photo><nom>Motif</nom><img>motif.png</img></photo>"
                  "<photo><nom>Coins</nom><img>coins.png</img><lieu>Arles</lieu></photo>"
                  "<photo><nom>Vert</nom><img>vert.png</img></photo>"
                  "<photo><nom>Longue</nom><img>vert.png</img><lieu>" + longPlace() +
                      "</lieu><date>14 ao\xc3\xbbt 2023</date><theme>Mer</theme></photo>"
                  "</photos>");
        frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
        list = dynamic_cast<wxListCtrl*>(frame->FindWindow(ID_PHOTO_LIST));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(frame->catalogue.size(), 4u);
        view = frame->photoPanel->view;
        frame->Show(true);
        ASSERT_TRUE(yieldUntil([this] { return view->IsShownOnScreen(); }));
        settle();
    }

    void TearDown() override
    {
        if (shown())
            shown()->Destroy();
        frame->Destroy();
        settle();
    }

    FullScreen* shown() { return frame->fullScreen ? frame->fullScreen->window() : nullptr; }

    wxSize screen() const
    {
        const int d = wxDisplay::GetFromWindow(frame);
        return wxDisplay(d == wxNOT_FOUND ? 0u : unsigned(d)).GetGeometry().GetSize();
    }

    void select(long item)
    {
        for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
             i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
        list->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        frame->Raise();
        list->SetFocus();
        yieldUntil([this] { return frame->IsActive(); });
        settle();
    }

    void press(int key, int modifiers = wxMOD_NONE)
    {
        sim.Char(key, modifiers);
        settle();
    }

    void openFullScreen()
    {
        press(WXK_F11);
        ASSERT_TRUE(yieldUntil([this] {
            return shown() && shown()->IsShownOnScreen() && shown()->IsActive() &&
                   shown()->canvas()->GetClientSize() == screen();
        })) << "no full-screen window";
        settle();
    }

    wxString zoomField() const { return frame->GetStatusBar()->GetStatusText(1); }

    // Waits until `window` shows, at each point of a grid over `area`, the
    // pattern's pixel that the zoom `place` puts there, worked out from the
    // place's corner and size alone: column (x - corner) x width / zoomed width.
    bool showsPattern(wxWindow* window, const ZoomPlace& place, const wxRect& area)
    {
        wxPoint wrong;
        const bool ok = yieldUntil([&] {
            const ScreenGrab grab(window);
            for (int y = area.y; y < area.GetBottom(); y += 7)
                for (int x = area.x; x < area.GetRight(); x += 7) {
                    const wxPoint source(
                        int((long long)(x - place.origin.x) * pattern.GetWidth() / place.zoomed.x),
                        int((long long)(y - place.origin.y) * pattern.GetHeight() / place.zoomed.y));
                    if (grab.at(x, y) != pixel(pattern, source)) {
                        wrong = wxPoint(x, y);
                        return false;
                    }
                }
            return true;
        });
        if (!ok) {
            const wxColour seen = ScreenGrab(window).at(wrong.x, wrong.y);
            ADD_FAILURE() << "at " << wrong.x << "," << wrong.y << ": " << int(seen.Red()) << ","
                          << int(seen.Green()) << "," << int(seen.Blue()) << " zoom " << place.zoom << " corner "
                          << place.origin.x << "," << place.origin.y;
        }
        return ok;
    }

    // The picture column and row that the screen shows at `at`, from the
    // pattern's colours, modulo 251 and 241.
    static wxPoint patternAt(wxWindow* window, const wxPoint& at)
    {
        const wxColour c = ScreenGrab(window).at(at.x, at.y);
        return wxPoint(c.Red(), c.Green());
    }

    static std::unique_ptr<WindowManager> manager;
    TempDir dir;
    LogCapture log;
    wxUIActionSimulator sim;
    MyFrame* frame = nullptr;
    wxListCtrl* list = nullptr;
    imageShow* view = nullptr;
    wxImage pattern, corners;
};

std::unique_ptr<WindowManager> ToolsTest::manager;

TEST_F(ToolsTest, TheViewZoomsInStepsPansAndComesBackToTheExactFit)
{
    select(0);
    ASSERT_NE(view->shownBitmap(), nullptr);
    const std::vector<wxColour> fit = screenOf(view);
    const wxSize drawn = view->shownSize();
    EXPECT_EQ(zoomField(), wxString());

    // Ctrl = steps up from the fit's ratio; the status bar tells each zoom.
    const double fitRatio = fitZoom(drawn, pattern.GetSize());
    press('=', wxMOD_CONTROL);
    ASSERT_TRUE(view->zoomed());
    EXPECT_DOUBLE_EQ(view->zoomPlace().zoom, fitRatio * 1.25);
    EXPECT_EQ(zoomField(), zoomText(fitRatio * 1.25));
    // On to the picture's own pixels, which the steps stop at.
    for (int i = 0; i < 30 && view->zoomPlace().zoom < 1; ++i)
        press('=', wxMOD_CONTROL);
    ASSERT_EQ(view->zoomPlace().zoom, 1);
    EXPECT_EQ(zoomField(), L"Zoom : 100\u00a0%");
    // The theme rounds the sunken border's corners over the client area:
    // a few pixels in from the edges.
    const wxRect all = wxRect(view->GetClientSize()).Deflate(3);
    EXPECT_TRUE(showsPattern(view, view->zoomPlace(), all));
    press('=', wxMOD_CONTROL);
    ASSERT_EQ(view->zoomPlace().zoom, 1.25);
    EXPECT_EQ(view->zoomPlace().zoomed, wxSize(3250, 2500));
    EXPECT_TRUE(showsPattern(view, view->zoomPlace(), all));

    // A drag carries the picture with the pointer.
    const wxPoint middle(view->GetClientSize().x / 2, view->GetClientSize().y / 2);
    const wxPoint before = view->zoomPlace().origin;
    sim.MouseMove(view->ClientToScreen(middle));
    settle();
    sim.MouseDown();
    settle();
    sim.MouseMove(view->ClientToScreen(middle + wxPoint(-40, -30)));
    settle();
    sim.MouseMove(view->ClientToScreen(middle + wxPoint(-80, -60)));
    settle();
    sim.MouseUp();
    settle();
    EXPECT_EQ(view->zoomPlace().origin, before + wxPoint(-80, -60));
    EXPECT_TRUE(showsPattern(view, view->zoomPlace(), all));

    // Ctrl-wheel about the pointer: the picture pixel under it stays there.
    const wxPoint pointer(view->GetClientSize().x / 3, view->GetClientSize().y / 4);
    sim.MouseMove(view->ClientToScreen(pointer));
    settle();
    const wxPoint under = patternAt(view, pointer);
    ctrlWheel(sim, true);
    ASSERT_DOUBLE_EQ(view->zoomPlace().zoom, 1.5625);
    EXPECT_TRUE(showsPattern(view, view->zoomPlace(), all));
    const wxPoint now = patternAt(view, pointer);
    EXPECT_LE(std::abs(now.x - under.x), 1) << under.x << " " << now.x;
    EXPECT_LE(std::abs(now.y - under.y), 1) << under.y << " " << now.y;
    ctrlWheel(sim, false);
    EXPECT_DOUBLE_EQ(view->zoomPlace().zoom, 1.25);

    // Ctrl 0: the fit as it was, to the pixel, and nothing in the status bar.
    press('0', wxMOD_CONTROL);
    EXPECT_FALSE(view->zoomed());
    EXPECT_EQ(zoomField(), wxString());
    EXPECT_TRUE(yieldUntil([&] { return screenOf(view) == fit; }));

    // Zoomed out below the fit: smaller, centred.
    press('-', wxMOD_CONTROL);
    ASSERT_TRUE(view->zoomed());
    EXPECT_DOUBLE_EQ(view->zoomPlace().zoom, fitRatio / 1.25);
    const wxSize smaller = view->zoomPlace().zoomed;
    const wxSize client = view->GetClientSize();
    EXPECT_EQ(view->zoomPlace().origin, wxPoint((client.x - smaller.x) / 2, (client.y - smaller.y) / 2));

    // A new selection, and this one again: today's fit, exactly.
    press('=', wxMOD_CONTROL);
    press('=', wxMOD_CONTROL);
    ASSERT_TRUE(view->zoomed());
    select(2);
    EXPECT_FALSE(view->zoomed());
    EXPECT_EQ(zoomField(), wxString());
    select(0);
    EXPECT_EQ(view->shownSize(), drawn);
    EXPECT_TRUE(yieldUntil([&] { return screenOf(view) == fit; }));
}

TEST_F(ToolsTest, FullScreenZoomsInStepsAndZGoesToTheOwnPixels)
{
    select(0);
    openFullScreen();
    FullScreen* fs = shown();
    wxWindow* canvas = fs->canvas();
    const wxSize area = canvas->GetClientSize();
    ASSERT_NE(fs->shownFit(), nullptr);
    const wxSize fit = fs->shownFit()->drawn;
    for (int i = 0; i < 30 && !fs->inActualPixels(); ++i)
        press('=', wxMOD_CONTROL);
    ASSERT_TRUE(fs->inActualPixels());
    EXPECT_NE(fs->bandText().Find(zoomText(1)), wxNOT_FOUND);
    // The caption's band is left out of the check.
    const wxRect upper(0, 0, area.x, area.y * 3 / 4);
    EXPECT_TRUE(showsPattern(canvas, fs->zoomPlace(), upper));

    const wxPoint pointer(area.x / 3, area.y / 3);
    sim.MouseMove(canvas->ClientToScreen(pointer));
    settle();
    const wxPoint under = patternAt(canvas, pointer);
    ctrlWheel(sim, true);
    ASSERT_DOUBLE_EQ(fs->zoomPlace().zoom, 1.25);
    EXPECT_FALSE(fs->inActualPixels());
    EXPECT_TRUE(showsPattern(canvas, fs->zoomPlace(), upper));
    const wxPoint now = patternAt(canvas, pointer);
    EXPECT_LE(std::abs(now.x - under.x), 1);
    EXPECT_LE(std::abs(now.y - under.y), 1);

    // Z from another zoom: the own pixels; Z again: the fit. Ctrl 0 from a zoom: the fit.
    press('z');
    EXPECT_TRUE(fs->inActualPixels());
    press('z');
    EXPECT_FALSE(fs->zoomed());
    ASSERT_NE(fs->shownFit(), nullptr);
    EXPECT_EQ(fs->shownFit()->drawn, fit);
    press('-', wxMOD_CONTROL);
    EXPECT_TRUE(fs->zoomed());
    press('0', wxMOD_CONTROL);
    EXPECT_FALSE(fs->zoomed());
    EXPECT_EQ(fs->shownFit()->drawn, fit);
    press(WXK_ESCAPE);
    ASSERT_TRUE(yieldUntil([this] { return shown() == nullptr; }));
}

TEST_F(ToolsTest, AQuarterTurnShowsInBothViewsAndStays)
{
    select(1);
    const auto redIn = [](wxWindow* window, const wxSize& drawn, int quarter) {
        // Where the red quarter of the turned picture lies.
        const wxRect box = centredIn(window, drawn);
        const wxSize q(drawn.x / 2, drawn.y / 2);
        const wxPoint corner[] = {box.GetPosition(), box.GetPosition() + wxPoint(q.x, 0),
                                  box.GetPosition() + wxPoint(q.x, q.y),
                                  box.GetPosition() + wxPoint(0, q.y)};
        return wxRect(corner[quarter], q);
    };
    const wxRect upright = redIn(view, wxSize(120, 80), 0);
    EXPECT_EQ(waitForColourBox(view, red, upright), upright);

    press('R', wxMOD_CONTROL);   // clockwise: the red quarter goes to the top right
    EXPECT_EQ(frame->catalogue[1]->image.GetSize(), wxSize(80, 120));
    const wxRect right = redIn(view, wxSize(80, 120), 1);
    EXPECT_EQ(waitForColourBox(view, red, right), right);
    EXPECT_EQ(ScreenGrab(view).at(right.x - 5, right.y + 5), blue);   // from the bottom left
    press('R', wxMOD_CONTROL | wxMOD_SHIFT);
    press('R', wxMOD_CONTROL | wxMOD_SHIFT);   // two counter-clockwise: red at the bottom left
    const wxRect bottomLeft = redIn(view, wxSize(80, 120), 3);
    EXPECT_EQ(waitForColourBox(view, red, bottomLeft), bottomLeft);

    // Full screen shows it turned; a turn there stays when it is left.
    openFullScreen();
    FullScreen* fs = shown();
    press('i');   // the caption off: nothing over the picture
    const wxRect inFull = redIn(fs->canvas(), wxSize(80, 120), 3);
    EXPECT_EQ(waitForColourBox(fs->canvas(), red, inFull), inFull);
    press('R', wxMOD_CONTROL);   // back upright
    EXPECT_EQ(fs->shownFit()->drawn, wxSize(120, 80));
    const wxRect uprightFull = redIn(fs->canvas(), wxSize(120, 80), 0);
    EXPECT_EQ(waitForColourBox(fs->canvas(), red, uprightFull), uprightFull);
    press('R', wxMOD_CONTROL);
    press(WXK_ESCAPE);
    ASSERT_TRUE(yieldUntil([this] { return shown() == nullptr; }));
    settle();
    EXPECT_EQ(waitForColourBox(view, red, right), right);
    // The catalogue's texts are as they were.
    EXPECT_EQ(frame->photoPanel->nomText->GetValue(), "Coins");
    EXPECT_EQ(frame->photoPanel->lieuText->GetValue(), "Arles");
}

TEST_F(ToolsTest, TheClipboardTakesThePictureAsShownAndThePathButAFieldKeepsItsCopy)
{
    select(1);
    press('R', wxMOD_CONTROL);
    // Turned by the framework's own rotation, as the reference.
    const wxImage turned = corners.Rotate90(true);
    press('C', wxMOD_CONTROL);
    const wxImage copied = clipboardImage();
    ASSERT_TRUE(copied.IsOk());
    EXPECT_TRUE(sameImage(copied, turned)) << copied.GetWidth() << "x" << copied.GetHeight();

    press('C', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(clipboardText(), dir.path() + "/coins.png");

    // In a field, Ctrl-C copies the field's text.
    wxTextCtrl* field = frame->photoPanel->lieuText;
    field->SetFocus();
    field->SetSelection(-1, -1);
    settle();
    press('C', wxMOD_CONTROL);
    EXPECT_EQ(clipboardText(), "Arles");

    // The picture's context menu: its last item copies the path.
    const std::unique_ptr<wxMenu> menu = ViewTools::contextMenu();
    EXPECT_EQ(menu->FindItem(ViewTools::ID_COPY_PICTURE)->GetItemLabel(), L"Copier l'image\tCtrl-C");
    EXPECT_EQ(menu->FindItem(ViewTools::ID_COPY_PATH)->GetItemLabel(),
              L"Copier le chemin du fichier\tCtrl-Shift-C");
    EXPECT_NE(menu->FindItem(FullScreenEntry::ID_FULL_SCREEN), nullptr);
    EXPECT_NE(menu->FindItem(FullScreenEntry::ID_SLIDESHOW), nullptr);
    select(2);
    sim.MouseMove(view->ClientToScreen(wxPoint(view->GetClientSize().x / 2, view->GetClientSize().y / 2)));
    settle();
    // The menu runs its own loop: the keys that choose are sent from a
    // timer, which that loop runs.
    wxTimer choose;
    choose.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        sim.Char(WXK_UP);   // from the top round to the last item
        sim.Char(WXK_RETURN);
    });
    choose.StartOnce(700);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(yieldUntil([&] { return clipboardText() == dir.path() + "/vert.png"; }, 5));
}

// On the 1280 pixels of the test screen, the caption of a 300-character
// place takes two lines, none cut at the screen's edges, the date and the
// theme whole; a paused slideshow keeps its mark until it goes on.
TEST_F(ToolsTest, ALongCaptionWrapsAndIsCutShortAndAPauseStaysMarked)
{
    ASSERT_EQ(screen().x, 1280);
    select(3);
    press(WXK_F5);
    ASSERT_TRUE(yieldUntil([this] {
        return shown() && shown()->IsShownOnScreen() && shown()->IsActive() &&
               shown()->canvas()->GetClientSize() == screen();
    }));
    settle();
    FullScreen* fs = shown();
    press('p');
    ASSERT_TRUE(fs->slideshowPaused());
    ASSERT_EQ(fs->shownIndex(), 3u);

    // The band's font is a fortieth of the screen high; its lines keep
    // at least that much off each edge.
    const double margin = fs->canvas()->GetClientSize().y / 40.0;
    std::vector<wxString> lines;
    ASSERT_TRUE(yieldUntil([&] {
        lines = fs->bandLines();
        return lines.size() == 2;   // the pause's passing message gone
    })) << lines.size();
    for (const wxString& line : lines)
        EXPECT_LE(fs->bandTextWidth(line), 1280 - 2 * margin) << line;
    EXPECT_TRUE(lines[1].EndsWith(L"14 août 2023  \u2014  Mer")) << lines[1];
    EXPECT_TRUE(lines[0].StartsWith(L"Longue  \u2014  Saint-Jean-de-Luz")) << lines[0];
    EXPECT_NE((lines[0] + lines[1]).Find(L"\u2026"), wxNOT_FOUND);

    // On the screen: the band's letters stay off its edges, and the mark
    // shows in the top right corner, where the picture leaves black.
    const int edge = int(margin) / 2;
    const auto lettersNearEdges = [&](const ScreenGrab& grab) {
        for (int y = grab.size().y * 3 / 4; y < grab.size().y; ++y)
            for (int x : {0, 1, edge, grab.size().x - 1 - edge, grab.size().x - 2})
                if (grab.at(x, y) == *wxWHITE)
                    return true;
        return false;
    };
    const wxRect corner(1280 - 400, 0, 400, 80);
    const auto whiteIn = [](const ScreenGrab& grab, const wxRect& r) {
        for (int y = r.y; y < r.GetBottom(); ++y)
            for (int x = r.x; x < r.GetRight(); ++x)
                if (grab.at(x, y) == *wxWHITE)
                    return true;
        return false;
    };
    EXPECT_EQ(fs->markText(), L"\u23F8 Diaporama en pause");
    // Longer than the passing message lasts.
    yieldUntil([] { return false; }, 1.5);
    EXPECT_TRUE(yieldUntil([&] {
        const ScreenGrab grab(fs->canvas());
        return whiteIn(grab, corner) && !lettersNearEdges(grab);
    }));
    press('p');
    EXPECT_TRUE(fs->slideshowRunning());
    EXPECT_EQ(fs->markText(), wxString());
    EXPECT_TRUE(yieldUntil([&] { return !whiteIn(ScreenGrab(fs->canvas()), corner); }));
    press(WXK_ESCAPE);
    ASSERT_TRUE(yieldUntil([this] { return shown() == nullptr; }));
}

// A photo turned twice in full screen, with no idle time between, after
// the window had it ready as a neighbour: back in the window it shows
// turned, not as it was made ready (the second turn's pixels came where
// the first ones had been, which is how a bitmap knew its pixels).
TEST_F(ToolsTest, ANeighbourTurnedInFullScreenShowsTurnedBackInTheWindow)
{
    select(0);
    ASSERT_TRUE(yieldUntil([this] {
        return view->prepared().find(&frame->catalogue[1]->image, view->GetClientSize(),
                                     view->GetContentScaleFactor()) != nullptr;
    }));
    openFullScreen();
    press(WXK_RIGHT);
    ASSERT_EQ(shown()->shownIndex(), 1u);
    // Both turns before the window is idle again.
    sim.Char('R', wxMOD_CONTROL);
    sim.Char('R', wxMOD_CONTROL);
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(yieldUntil([this] { return shown() == nullptr; }));
    settle();
    ASSERT_EQ(frame->photoPanel->photo, frame->catalogue[1].get());
    // Upside down: the red quarter at the bottom right.
    const wxRect box = centredIn(view, wxSize(120, 80));
    const wxRect bottomRight(box.GetPosition() + wxPoint(60, 40), wxSize(60, 40));
    EXPECT_EQ(waitForColourBox(view, red, bottomRight), bottomRight);
}

}   // namespace
