// The main window's tools under a real window manager: zoom, turn and
// copy of the picture, in the window and full screen, the full-screen
// caption; the keys window, find and showing a file in its folder.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "findwindow.h"
#include "fullscreen/fullscreenentry.h"
#include "keyswindow.h"
#include "keys/keytable.h"
#include "main.h"
#include "testutil.h"
#include "viewtools.h"
#include "windowmanager.h"
#include "zoom/zoomlayout.h"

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

// Records what the viewer asks of the desktop, answering as told.
class RecordingOpener : public FolderOpener
{
public:
    bool managerThere = true, openerThere = true;
    std::vector<wxString> shown, opened;

    bool showItems(const wxString& uri) override
    {
        shown.push_back(uri);
        return managerThere;
    }
    bool openFolder(const wxString& folder) override
    {
        opened.push_back(folder);
        return openerThere;
    }
};

const char* const catalogue =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><photos>"
    "<photo><nom>Coucher de soleil</nom><img>rouge.png</img><lieu>Biarritz</lieu>"
    "<date>14 août 2023</date><theme>Mer</theme></photo>"
    "<photo><nom>Église Saint-Étienne</nom><img>vert.png</img><lieu>Caen</lieu>"
    "<date>2 février 2021</date><theme>Architecture</theme></photo>"
    "<photo><nom>Le port</nom><img>été à Ré/bleu.png</img><lieu>Île de Ré</lieu>"
    "<date>15 AOÛT 2023</date><theme>Mer</theme></photo>"
    "<photo><nom>Absente</nom><img>absente.png</img><lieu>Brest</lieu></photo>"
    "<photo><nom>Phare</nom><img>rouge.png</img><lieu>Pointe du Raz</lieu><date></date>"
    "<theme>mer</theme></photo>"
    "</photos>";

// The program's window under a real window manager, on one of two
// catalogues that each test opens. For the view's tools: a patterned
// picture much larger than the view, a small one of four coloured
// quarters, a green one, and the green one again with a place of 300
// characters. For the keys window, find, the folder and the reload: the
// five photos of `catalogue` above.
class ToolsTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { manager = std::make_unique<WindowManager>(); }
    static void TearDownTestSuite() { manager.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(WindowManager::running()) << "openbox did not start";
    }

    void openViewCatalogue()
    {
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

    void openToolsCatalogue()
    {
        writePicture("rouge.png", 400, 300, wxColour(255, 0, 0));
        writePicture("vert.png", 300, 200, wxColour(0, 255, 0));
        ASSERT_TRUE(wxMkdir(wxString::FromUTF8("été à Ré")));
        writePicture(wxString::FromUTF8("été à Ré/bleu.png"), 200, 300, wxColour(0, 0, 255));
        dir.write("photos.xml", catalogue);
        frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
        list = dynamic_cast<wxListCtrl*>(frame->FindWindow(ID_PHOTO_LIST));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(frame->catalogue.size(), 5u);
        frame->Show(true);
        ASSERT_TRUE(yieldUntil([this] { return frame->IsShownOnScreen(); }));
        focusMain();
    }

    void TearDown() override
    {
        if (shown())
            shown()->Destroy();
        if (frame)
            frame->Destroy();
        settle();
    }

    FullScreen* shown() { return frame && frame->fullScreen ? frame->fullScreen->window() : nullptr; }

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
        focusMain();
    }

    void focusMain()
    {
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

    long selected() const { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
    wxString shownLabel() const { return frame->photoPanel->nomText->GetValue(); }
    KeysWindow* keysWindow() const
    {
        return dynamic_cast<KeysWindow*>(wxWindow::FindWindowByName("keys", frame));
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
    ASSERT_NO_FATAL_FAILURE(openViewCatalogue());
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
    ASSERT_NO_FATAL_FAILURE(openViewCatalogue());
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
    ASSERT_NO_FATAL_FAILURE(openViewCatalogue());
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
    ASSERT_NO_FATAL_FAILURE(openViewCatalogue());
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

    // The picture's context menu: its fourth item from the bottom copies
    // the path.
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
        // From the top round to the last item, then up past the find and
        // folder items and the separator.
        for (int i = 0; i < 4; ++i)
            sim.Char(WXK_UP);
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
    ASSERT_NO_FATAL_FAILURE(openViewCatalogue());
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
    ASSERT_NO_FATAL_FAILURE(openViewCatalogue());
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

TEST_F(ToolsTest, TheKeysWindowListsTheKeyTable)
{
    ASSERT_NO_FATAL_FAILURE(openToolsCatalogue());
    sim.Char(WXK_F1, wxMOD_SHIFT);
    ASSERT_TRUE(yieldUntil([this] { return keysWindow() && keysWindow()->IsShownOnScreen(); }));
    KeysWindow* window = keysWindow();
    EXPECT_EQ(window->GetTitle(), L"Raccourcis clavier");

    // Each place's heading, then each of its rows, in the table's order.
    std::vector<std::pair<wxString, wxString>> expected;
    for (const KeyPlace place : keyPlaces()) {
        expected.emplace_back(placeTitle(place), wxString());
        for (const KeyAction& action : keyTable())
            if (action.place == place)
                expected.emplace_back(action.keys, action.does);
    }
    wxListCtrl* rows = window->rows();
    ASSERT_EQ(rows->GetItemCount(), long(expected.size()));
    for (long i = 0; i < rows->GetItemCount(); ++i) {
        EXPECT_EQ(rows->GetItemText(i, 0), expected[size_t(i)].first) << i;
        EXPECT_EQ(rows->GetItemText(i, 1), expected[size_t(i)].second) << i;
    }
    // The keys the zoom, turn and copy tools bring are in it as written.
    for (const wchar_t* keys : {L"Ctrl++, Ctrl+=, Ctrl+−", L"Ctrl+molette", L"Ctrl+0", L"Ctrl+R",
                                L"Ctrl+Maj+R", L"Ctrl+Maj+C", L"Glisser l'image"})
        EXPECT_NE(rows->FindItem(-1, keys), -1) << wxString(keys).utf8_str();

    // Escape closes it; "?" in the list opens the same window again.
    window->Raise();
    yieldUntil([window] { return window->IsActive(); });
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(yieldUntil([window] { return !window->IsShown(); }));
    focusMain();
    sim.Char('?', wxMOD_SHIFT);
    ASSERT_TRUE(yieldUntil([window] { return window->IsShownOnScreen(); }));
    EXPECT_EQ(keysWindow(), window);
}

TEST_F(ToolsTest, ThePictureMenuHoldsTheFullScreenItemsThenTheTools)
{
    ASSERT_NO_FATAL_FAILURE(openToolsCatalogue());
    const std::unique_ptr<wxMenu> menu = ViewTools::contextMenu();
    const std::vector<wxString> labels = {L"Plein écran\tF11",
                                          L"Diaporama\tF5",
                                          wxString(),
                                          L"Copier l'image\tCtrl-C",
                                          L"Copier le chemin du fichier\tCtrl-Shift-C",
                                          wxString(),
                                          L"Afficher dans le dossier",
                                          L"Rechercher…\tCtrl-F",
                                          L"Raccourcis clavier\tShift-F1"};
    ASSERT_EQ(menu->GetMenuItemCount(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(menu->FindItemByPosition(i)->GetItemLabel(), labels[i]) << i;

    // The full-screen items open full screen as they did.
    frame->tools->choose(FullScreenEntry::ID_SLIDESHOW);
    ASSERT_TRUE(yieldUntil([this] {
        return frame->fullScreen->window() && frame->fullScreen->window()->IsShownOnScreen();
    }));
    EXPECT_TRUE(frame->fullScreen->window()->slideshowRunning());
    frame->fullScreen->window()->leave();
    ASSERT_TRUE(yieldUntil([this] { return !frame->fullScreen->window(); }));
    frame->tools->choose(FullScreenEntry::ID_FULL_SCREEN);
    ASSERT_TRUE(yieldUntil([this] { return frame->fullScreen->window() != nullptr; }));
    EXPECT_FALSE(frame->fullScreen->window()->slideshowRunning());
    frame->fullScreen->window()->leave();
    settle();

    frame->tools->choose(ViewTools::ID_KEYS);
    ASSERT_TRUE(yieldUntil([this] { return keysWindow() && keysWindow()->IsShownOnScreen(); }));
    frame->tools->choose(ViewTools::ID_FIND);
    ASSERT_TRUE(yieldUntil([this] {
        return frame->tools->findWindow() && frame->tools->findWindow()->IsShownOnScreen();
    }));
}

TEST_F(ToolsTest, FindSelectsTheMatchesAndEnterAndShiftEnterMoveBetweenThem)
{
    ASSERT_NO_FATAL_FAILURE(openToolsCatalogue());
    sim.Char('f', wxMOD_CONTROL);
    ASSERT_TRUE(yieldUntil([this] {
        FindWindow* find = frame->tools->findWindow();
        return find && find->IsShownOnScreen() && find->IsActive();
    }));
    FindWindow* find = frame->tools->findWindow();
    EXPECT_EQ(find->GetTitle(), L"Rechercher");
    settle();

    // Accents and case ignored, in every field; the list's selection follows.
    sim.Text("eglise");
    ASSERT_TRUE(yieldUntil([this] { return selected() == 1; })) << selected();
    EXPECT_EQ(shownLabel(), L"Église Saint-Étienne");
    EXPECT_EQ(find->message(), L"1 photo correspond");

    find->query()->Clear();
    // The dates of photos 0 and 2, and of photo 3, which has none of its
    // own and so takes photo 2's.
    sim.Text("aout");
    ASSERT_TRUE(yieldUntil([this] { return selected() == 2; })) << selected();
    EXPECT_EQ(find->message(), L"3 photos correspondent");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(yieldUntil([this] { return selected() == 3; })) << selected();
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(yieldUntil([this] { return selected() == 0; })) << selected();
    sim.Char(WXK_RETURN, wxMOD_SHIFT);
    ASSERT_TRUE(yieldUntil([this] { return selected() == 3; })) << selected();
    sim.Char(WXK_RETURN, wxMOD_SHIFT);
    ASSERT_TRUE(yieldUntil([this] { return selected() == 2; })) << selected();
    EXPECT_EQ(shownLabel(), L"Le port");

    find->query()->Clear();
    sim.Text("MER");   // themes "Mer" (photos 0, 2 and 3, which takes it) and "mer"
    ASSERT_TRUE(yieldUntil([find] { return find->message() == L"4 photos correspondent"; }))
        << find->message();
    EXPECT_EQ(selected(), 2);   // the photo shown holds it: it stays

    sim.Text("zz");
    ASSERT_TRUE(yieldUntil([find] { return find->message() == L"Aucune photo ne correspond"; }));
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(shownLabel(), L"Le port");

    // A single selection: the photos found before are not left selected.
    EXPECT_EQ(list->GetSelectedItemCount(), 1);
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(yieldUntil([find] { return !find->IsShown(); }));
}

TEST_F(ToolsTest, ShowInFolderAsksTheFileManagerThenTheOpenerThenSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(openToolsCatalogue());
    auto recording = std::make_unique<RecordingOpener>();
    RecordingOpener& opener = *recording;
    frame->tools->opener = std::move(recording);
    frame->tools->select(2);   // été à Ré/bleu.png
    ASSERT_EQ(shownLabel(), L"Le port");
    DialogRecorder dialogs;

    wxFileName file(wxString::FromUTF8("été à Ré/bleu.png"));
    ASSERT_TRUE(file.MakeAbsolute());

    frame->tools->choose(ViewTools::ID_SHOW_IN_FOLDER);
    ASSERT_EQ(opener.shown.size(), 1u);
    // The absolute path, its accents and spaces as UTF-8 bytes written %XX
    // (the test's folder is named in plain letters, digits and "/-_.").
    EXPECT_EQ(opener.shown[0], "file://" + wxGetCwd() + "/%C3%A9t%C3%A9%20%C3%A0%20R%C3%A9/bleu.png");
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(dialogs.shown.empty());

    opener.managerThere = false;
    frame->tools->choose(ViewTools::ID_SHOW_IN_FOLDER);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], file.GetPath());
    EXPECT_TRUE(dialogs.shown.empty());

    opener.openerThere = false;
    frame->tools->choose(ViewTools::ID_SHOW_IN_FOLDER);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].message.StartsWith(L"Impossible d'afficher « "))
        << dialogs.shown[0].message;
    EXPECT_EQ(dialogs.shown[0].caption, L"Afficher dans le dossier");

    // A photo whose file is not there: nothing is asked of the desktop.
    frame->tools->select(3);
    frame->tools->choose(ViewTools::ID_SHOW_IN_FOLDER);
    EXPECT_EQ(opener.shown.size(), 3u);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].message, L"Le fichier de cette photo n'existe pas : « absente.png ».");
}

}

namespace {

// The reload offer comes over the full-screen window too: asked there, the
// reload leaves full screen first, and the photo shown last stays shown.
TEST_F(ToolsTest, AReloadAskedInFullScreenLeavesItFirst)
{
    ASSERT_NO_FATAL_FAILURE(openToolsCatalogue());
    frame->tools->choose(FullScreenEntry::ID_FULL_SCREEN);
    ASSERT_TRUE(yieldUntil([this] {
        return frame->fullScreen->window() && frame->fullScreen->window()->IsShownOnScreen();
    }));
    frame->fullScreen->window()->show(2);
    settle();
    std::string edited = catalogue;
    const std::string place = "<lieu>\xC3\x8Ele de R\xC3\xA9</lieu>";   // Île de Ré
    ASSERT_NE(edited.find(place), std::string::npos);
    edited.replace(edited.find(place), place.size(), "<lieu>Saint-Martin-de-R\xC3\xA9</lieu>");
    dir.write("photos.xml", edited);
    frame->reload();
    ASSERT_TRUE(yieldUntil([this] { return !frame->fullScreen->window(); }));
    ASSERT_TRUE(yieldUntil([this] { return frame->photoPanel->photo == frame->catalogue[2].get(); }));
    settle();
    EXPECT_EQ(frame->catalogue.size(), 5u);
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(shownLabel(), L"Le port");
    EXPECT_EQ(frame->photoPanel->lieuText->GetValue(), L"Saint-Martin-de-Ré");
}

}
