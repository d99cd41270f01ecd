/*
 * Shows one photo at a time over a whole monitor, with a slideshow, zoom and text on top. Handlers
 * change the shared state (the index, the zoom place, the passing message) and ask for a repaint,
 * and OnPaint draws from that state. After construction the index changes in show() alone, which
 * also goes back to the fitted view. The picture comes from `fitted`, or from actualView while
 * `actual` is set; makeActualView() must follow a change of place. Once a photo is painted, idle
 * time prepares its neighbours, and leave() hands the index back and destroys the window.
 */
#include "fullscreen/fullscreen.h"

#include <memory>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/graphics.h>
#include <wx/utils.h>

#include "load/threads.h"
#include "actions/phototools.h"
#include "zoom/zoomedpart.h"

namespace {

// The band's text height against the screen's: legible from a sofa.
constexpr int bandFontDivisor = 40;
// Divides the area's height for the pause mark's text: 1080 gives 18 pixels.
constexpr int markFontDivisor = 60;
// How long a passing message stays, in milliseconds.
constexpr int messageMs = 1000;
// The timers' events, told apart by their ids.
constexpr int slideTimerId = 1, pointerTimerId = 2, messageTimerId = 3;

}

FullScreen::FullScreen(wxWindow* owner, const Catalogue& photos, size_t start,
                       const FullScreenOptions& options, Leave onLeave)
    : wxFrame(owner, wxID_ANY, "Visualisation de photos", wxDefaultPosition, wxDefaultSize,
              wxBORDER_NONE | wxFRAME_NO_TASKBAR, wxFrameNameStr),
      photos(photos),
      options(options),
      onLeave(std::move(onLeave)),
      area(new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                        wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE)),
      index(start),
      slideshow(options.slideshow),
      slideTimer(this, slideTimerId),
      pointerTimer(this, pointerTimerId),
      messageTimer(this, messageTimerId)
{
    SetBackgroundColour(*wxBLACK);
    area->SetBackgroundColour(*wxBLACK);
    // OnPaint covers the whole area itself; a background erased before it would flicker.
    area->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The monitor that holds the main window, or the first one.
    const int display = owner ? wxDisplay::GetFromWindow(owner) : wxNOT_FOUND;
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetGeometry();
    screenArea = screen.GetSize();
    SetSize(screen);

    // The frame sees a key before the area does; what OnKey skips goes on and reaches OnChar as a
    // character.
    Bind(wxEVT_CHAR_HOOK, &FullScreen::OnKey, this);
    area->Bind(wxEVT_CHAR, &FullScreen::OnChar, this);
    area->Bind(wxEVT_PAINT, &FullScreen::OnPaint, this);
    area->Bind(wxEVT_IDLE, &FullScreen::OnIdle, this);
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN,
         wxEVT_MOUSEWHEEL})
        area->Bind(type, &FullScreen::OnMouse, this);
    // The capture was taken away, so the button's release may not be seen here: the drag ends now.
    area->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging = false; });
    Bind(wxEVT_TIMER, &FullScreen::OnSlideTimer, this, slideTimer.GetId());
    // The pointer has been still for the whole delay; the next motion, in OnMouse, brings it back.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        hiddenPointer = true;
        area->SetCursor(wxCursor(wxCURSOR_BLANK));
    }, pointerTimer.GetId());
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        passing.clear();
        area->Refresh(false);
    }, messageTimer.GetId());
    // Not skipped: the frame would stretch the area over its whole client.
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
        // Without a window manager the framework makes the window a pixel
        // larger than the screen each way: the picture's area stays the
        // screen, which is what the fit is for.
        area->SetSize(wxRect(wxPoint(0, 0), screenArea));
    });

    ShowFullScreen(true, wxFULLSCREEN_ALL);
    Show(true);
    Raise();
    area->SetSize(wxRect(wxPoint(0, 0), screenArea));
    area->SetFocus();
    // The window manager gives the focus once the window is mapped.
    CallAfter([this] {
        Raise();
        area->SetFocus();
    });
    pointerTimer.StartOnce(options.pointerHideMs);
    // Comes after the area has its size, since the photo is fitted to it.
    show(index);
    // The picture pixel asked for goes under the pointer once the window
    // is where the window manager puts it: at its first paint.
    pendingActual = options.actualAt;
}

FullScreen::~FullScreen()
{
    slideTimer.Stop();
    pointerTimer.Stop();
    messageTimer.Stop();
}

double FullScreen::scale() const
{
    return area->GetContentScaleFactor();
}

wxSize FullScreen::screenPixels() const
{
    // In physical pixels, the unit of the zoom places: an area of 1920 x 1080 at scale 2 gives
    // 3840 x 2160.
    return area->GetClientSize() * int(scale());
}

size_t FullScreen::following() const
{
    // OnSlideTimer shows this same index, so what idle time prepares during a slideshow is the
    // photo that comes next.
    return moveIndex(index, photos.size(), slideshow ? PhotoMove::SlideshowNext : PhotoMove::Next);
}

size_t FullScreen::preceding() const
{
    return moveIndex(index, photos.size(), PhotoMove::Previous);
}

std::vector<const wxImage*> FullScreen::wanted() const
{
    if (photos.empty())
        return {};
    // In order of need, as OnIdle makes the first one that is missing.
    std::vector<const wxImage*> out{&photos[index]->image, &photos[following()]->image};
    // In actual pixels the part on screen is the third bitmap.
    if (!actual)
        out.push_back(&photos[preceding()]->image);
    return out;
}

void FullScreen::show(size_t at)
{
    if (photos.empty())
        return;
    // An index past the end becomes the last photo: 9 among 5 photos gives 4. The subtraction
    // cannot wrap, the empty catalogue having returned above.
    index = std::min(at, photos.size() - 1);
    actual = false;
    actualView = wxBitmap();
    fullSize.forget();
    dragging = false;
    fitted.setScreen(area->GetClientSize(), scale());
    fitted.keepOnly(wanted());
    fitted.get(&photos[index]->image, &fromPrepared);
    // Holds OnIdle back until OnPaint has drawn this photo.
    painted = false;
    area->Refresh(false);
    // A photo reached by hand also gets a full interval before the slideshow moves on.
    if (slideshow && !paused)
        restartSlideshow();
}

const FittedBitmap* FullScreen::shownFit() const
{
    // Null in the zoomed view, and below when the bitmap is not usable; callers must test for it.
    if (photos.empty() || actual)
        return nullptr;
    // The shown photo's bitmap is always held: show() made it.
    auto& self = const_cast<ScreenBitmaps&>(fitted);
    const FittedBitmap& made = self.get(&photos[index]->image);
    return made.bitmap.IsOk() ? &made : nullptr;
}

void FullScreen::forgetPrepared()
{
    // The shown photo's bitmap is kept, so going back to the fitted view or repainting it can use
    // it.
    if (!photos.empty())
        fitted.keepOnly({&photos[index]->image});
    painted = false;   // nothing is made again before the next paint
}

size_t FullScreen::bitmapBytes() const
{
    size_t total = fitted.bytes();
    // Four bytes a pixel: a view of 1920 x 1080 adds 8294400. The cast comes first so that the
    // product is not worked out in int.
    if (actualView.IsOk())
        total += size_t(actualView.GetWidth()) * actualView.GetHeight() * 4;
    return total;
}

wxString FullScreen::bandText() const
{
    // The caption comes first, then the message after a bar. One of them alone has no bar, and
    // with neither the text is empty and no band is drawn.
    wxString text = showCaption && !photos.empty() ? captionText(*photos[index]) : wxString();
    if (!passing.empty())
        text = text.empty() ? passing : text + L"    |    " + passing;
    return text;
}

wxFont FullScreen::bandFont() const
{
    wxFont font = area->GetFont();
    // A height of 1080 gives letters of 27 pixels; below 560 the minimum of 14 takes over.
    font.SetPixelSize(wxSize(0, std::max(14, area->GetClientSize().y / bandFontDivisor)));
    return font;
}

double FullScreen::bandTextWidth(const wxString& text) const
{
    // A measuring context draws nothing, so this also works outside a paint event.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsRenderer::GetDefaultRenderer()->CreateMeasuringContext());
    if (!gc)
        return 0;
    gc->SetFont(bandFont(), *wxWHITE);
    double w = 0, h = 0;
    gc->GetTextExtent(text, &w, &h);
    return w;
}

std::vector<wxString> FullScreen::bandLines() const
{
    const wxString band = bandText();
    if (band.empty())
        return {};
    const int width = area->GetClientSize().x;
    // Every paint comes through here: the lines are measured again only when the text or the width
    // has changed.
    if (band == linesFor && width == linesWidth)
        return lines;
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsRenderer::GetDefaultRenderer()->CreateMeasuringContext());
    // The whole text on one line, not remembered, so that the next call tries to measure again.
    if (!gc)
        return {band};
    gc->SetFont(bandFont(), *wxWHITE);
    double w = 0, h = 0;
    gc->GetTextExtent(band, &w, &h);
    const auto widthOf = [&gc](const wxString& text) {
        double tw = 0, th = 0;
        gc->GetTextExtent(text, &tw, &th);
        return tw;
    };
    // A margin of one line's height each side, as a line that fits has.
    const double room = width - 2 * h;
    std::vector<wxString> made;
    if (w <= room) {
        made = {band};
    } else {
        if (showCaption && !photos.empty())
            made = captionLines(*photos[index], room, widthOf);
        // The message joins the caption's last line if both fit there; otherwise, or with no
        // caption, it takes a line of its own.
        if (!passing.empty()) {
            const wxString after = made.empty() ? wxString() : made.back() + L"    |    " + passing;
            if (!made.empty() && widthOf(after) <= room)
                made.back() = after;
            else
                made.push_back(passing);
        }
    }
    linesFor = band;
    linesWidth = width;
    lines = made;
    return made;
}

wxString FullScreen::middleText() const
{
    if (photos.empty() || actual)
        return wxString();
    // Words take the picture's place when its fit gives no usable bitmap.
    return shownFit() ? wxString() : unavailableText();
}

void FullScreen::leave()
{
    // A double click leaves through CallAfter, and Escape may be handled before that call runs:
    // without the flag onLeave would be called twice.
    if (left)
        return;
    left = true;
    slideTimer.Stop();
    Hide();
    if (onLeave)
        onLeave(index);
    // Last, since onLeave and the index are needed until here. The framework puts off the deletion
    // of a top-level window, so the handler that called can still return.
    Destroy();
}

void FullScreen::go(PhotoMove move)
{
    show(moveIndex(index, photos.size(), move));
}

void FullScreen::restartSlideshow()
{
    // One shot: show() starts the next wait, so the time spent making a photo is not taken from
    // its interval. An interval of 5 with secondMs at 1000 waits 5000 ms.
    slideTimer.StartOnce(options.interval * options.secondMs);
}

void FullScreen::OnSlideTimer(wxTimerEvent&)
{
    // An event already queued when the pause began can still arrive.
    if (!slideshow || paused)
        return;
    // The next photo is ready before it is due: if idle time has not made
    // it, it is made now, not after the interval.
    show(following());
}

void FullScreen::message(const wxString& text)
{
    // Replaces a message still on screen and starts its delay afresh, so the new one stays its
    // full time.
    passing = text;
    messageTimer.StartOnce(messageMs);
    area->Refresh(false);
}

void FullScreen::OnKey(wxKeyEvent& event)
{
    // The tools come first: a key that toolForKey knows does not reach the moves below.
    if (useTool(event.GetKeyCode(), event.GetModifiers()))
        return;
    switch (event.GetKeyCode()) {
    case WXK_RIGHT:
    case WXK_DOWN:
    case WXK_SPACE:
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD_DOWN:
    case WXK_NUMPAD_PAGEDOWN:
        go(PhotoMove::Next);
        return;
    case WXK_LEFT:
    case WXK_UP:
    case WXK_BACK:
    case WXK_PAGEUP:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_UP:
    case WXK_NUMPAD_PAGEUP:
        go(PhotoMove::Previous);
        return;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        go(PhotoMove::First);
        return;
    case WXK_END:
    case WXK_NUMPAD_END:
        go(PhotoMove::Last);
        return;
    case WXK_ESCAPE:
    case WXK_F11:
        leave();
        return;
    default:
        event.Skip();   // letters and signs come as characters
    }
}

void FullScreen::OnChar(wxKeyEvent& event)
{
    // A key without a Unicode character is compared by its key code instead.
    const wxChar c = event.GetUnicodeKey() != WXK_NONE ? event.GetUnicodeKey()
                                                        : wxChar(event.GetKeyCode());
    const int code = event.GetKeyCode();
    if (c == '+' || code == WXK_NUMPAD_ADD || code == WXK_ADD) {
        options.interval = stepInterval(options.interval, 1);
        message(intervalText(options.interval));
        // The new interval counts from now; the wait under way is dropped.
        if (slideshow && !paused)
            restartSlideshow();
    } else if (c == '-' || code == WXK_NUMPAD_SUBTRACT || code == WXK_SUBTRACT) {
        options.interval = stepInterval(options.interval, -1);
        message(intervalText(options.interval));
        if (slideshow && !paused)
            restartSlideshow();
    } else if (c == 'p' || c == 'P') {
        if (!slideshow)
            return;
        // Resuming waits a whole interval, not what was left of the old one.
        paused = !paused;
        if (paused)
            slideTimer.Stop();
        else
            restartSlideshow();
        message(pauseText(paused));
    } else if (c == 'i' || c == 'I') {
        showCaption = !showCaption;
        area->Refresh(false);
    } else if (c == 'z' || c == 'Z') {
        // The key zooms about the pointer, whose position comes in screen coordinates.
        toggleActual(area->ScreenToClient(wxGetMousePosition()));
    } else {
        event.Skip();
    }
}

bool FullScreen::useTool(int keyCode, int modifiers)
{
    const PhotoTool tool = toolForKey(keyCode, modifiers);
    // False lets OnKey go on with its own keys, so Escape still leaves an empty catalogue. Once a
    // tool is known the answer is true even if its action fails, and the key does nothing else.
    if (tool == PhotoTool::none || photos.empty())
        return false;
    Photo& photo = *photos[index];
    switch (tool) {
    case PhotoTool::zoomIn:
    case PhotoTool::zoomOut:
        // About the middle of the screen, as a key has no place of its own.
        zoomStep(tool == PhotoTool::zoomIn ? 1 : -1,
                 wxPoint(area->GetClientSize().x / 2, area->GetClientSize().y / 2));
        break;
    case PhotoTool::zoomFit:
        zoomToFit();
        break;
    case PhotoTool::turnClockwise:
    case PhotoTool::turnCounterClockwise:
        if (turnPicture(photo, tool == PhotoTool::turnClockwise)) {
            if (options.turned)
                options.turned();
            show(index);   // fitted afresh: the bitmaps know the old pixels
        }
        break;
    case PhotoTool::copyPicture:
        if (copyPicture(photo))
            message(L"Image copiée");
        break;
    case PhotoTool::copyPath:
        if (copyPicturePath(photo))
            message(L"Chemin du fichier copié");
        break;
    case PhotoTool::none:
        break;
    }
    return true;
}

void FullScreen::zoomStep(int direction, const wxPoint& pointer)
{
    if (photos.empty() || !photos[index]->image.IsOk())
        return;
    const wxSize picture = ownSize(*photos[index]);
    const int unit = int(scale());
    // A copy, because `place` holds good in the zoomed view alone. From the fitted view an equal
    // place is worked out below, so that the first step starts from what is on screen.
    ZoomPlace now = place;
    if (!actual) {
        const FittedBitmap* fit = shownFit();
        if (!fit)
            return;
        const wxSize size = area->GetClientSize();
        // The fit is in logical units and the place in pixels, hence the factor. At scale 1, a
        // picture drawn 1440 x 1080 on 1920 x 1080 has its origin at (240, 0).
        now.zoomed = fit->drawn * unit;
        now.zoom = fitZoom(now.zoomed, picture);
        now.origin = wxPoint((size.x - fit->drawn.x) / 2, (size.y - fit->drawn.y) / 2) * unit;
    }
    const double zoom = stepZoom(now.zoom, direction);
    // The zoom cannot go further this way. From the fitted view the work goes on even at an equal
    // zoom, since the place has yet to be set.
    if (actual && zoom == now.zoom)
        return;
    place = zoomAbout(now, zoom, picture, screenPixels(), pointer * unit, unit);
    actual = true;
    // After `actual` is set, since wanted() then leaves out the preceding photo and its bitmap can
    // go before the zoomed one is made.
    fitted.keepOnly(wanted());
    const wxString note = makeActualView();
    // One text for both, because a second message would replace the first.
    message(note.empty() ? zoomText(zoom) : zoomText(zoom) + L" \u2014 " + note);
}

void FullScreen::zoomToFit()
{
    if (actual)
        show(index);
}

void FullScreen::toggleActual(const wxPoint& pointer)
{
    if (photos.empty())
        return;
    // At zoom 1 a picture pixel covers one screen pixel. startActual sets that value exactly, so
    // the comparison is sound, and a second toggle returns to the fit.
    if (actual && place.zoom == 1) {
        show(index);
        return;
    }
    if (actual) {
        // From another zoom to the picture's own pixels, about the pointer.
        const wxPoint px = pointer * int(scale());
        startActual(pointer, pictureUnder(place, ownSize(*photos[index]), px));
        return;
    }
    const FittedBitmap* fit = shownFit();
    if (!fit)
        return;
    // The pointer is turned into the picture pixel it is on in the fitted view, and the zoomed
    // view is placed by that pixel.
    startActual(pointer,
                pictureAt(area->GetClientSize(), fit->drawn, ownSize(*photos[index]), pointer));
}

void FullScreen::startActual(const wxPoint& pointer, const wxPoint& at)
{
    const int unit = int(scale());
    actual = true;
    place.zoom = 1;
    place.zoomed = ownSize(*photos[index]);
    // The size goes in before the origin, which is confined by it; the whole place must be set
    // before makeActualView() reads it.
    place.origin = clampOrigin(screenPixels(), place.zoomed, actualOrigin(pointer * unit, at), unit);
    fitted.keepOnly(wanted());
    const wxString note = makeActualView();
    if (!note.empty())
        message(note);
}

wxString FullScreen::makeActualView()
{
    wxString note;
    const wxImage& picture = fullSize.pixels(*photos[index], place.zoomed, &note);
    // The part on screen alone is scaled, so the work and the bitmap do not grow with the zoomed
    // size.
    const wxRect part = visiblePart(screenPixels(), place.zoomed, place.origin);
    const wxImage pixels = part.IsEmpty() ? wxImage()
                                          : zoomedPart(picture, place.zoomed, part, loadThreads());
    // Without a bitmap OnPaint fills the area with black.
    actualView = pixels.IsOk() ? wxBitmap(pixels, -1, scale()) : wxBitmap();
    const int unit = int(scale());
    // An origin left of or above the screen is negative, and the visible part then starts at the
    // edge: at scale 1, (-600, 100) is drawn at (0, 100).
    actualViewAt = wxPoint(std::max(place.origin.x, 0) / unit, std::max(place.origin.y, 0) / unit);
    area->Refresh(false);
    return note;
}

void FullScreen::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOTION) {
        if (hiddenPointer) {
            hiddenPointer = false;
            area->SetCursor(wxNullCursor);
        }
        pointerTimer.StartOnce(options.pointerHideMs);
        // The button is tested too: a release that never arrived here must not leave the picture
        // stuck to the pointer.
        if (dragging && actual && event.LeftIsDown()) {
            const wxPoint moved = (event.GetPosition() - dragFrom) * int(scale());
            // Moved along with the pointer, so the next motion gives just its own step and not the
            // whole drag again.
            dragFrom = event.GetPosition();
            const ZoomPlace panned = panBy(place, moved, screenPixels(), int(scale()));
            // A place that did not change needs no new bitmap, which would be costly at each
            // motion.
            if (!(panned == place)) {
                place = panned;
                makeActualView();
            }
        }
    } else if (type == wxEVT_LEFT_DOWN) {
        // Also set in the fitted view, where the motion above ignores it.
        dragging = true;
        dragFrom = event.GetPosition();
        // With the mouse captured, the motions and the release still come when the pointer leaves
        // the area, for another monitor for instance.
        if (!area->HasCapture())
            area->CaptureMouse();
    } else if (type == wxEVT_LEFT_UP) {
        dragging = false;
        if (area->HasCapture())
            area->ReleaseMouse();
    } else if (type == wxEVT_LEFT_DCLICK) {
        // The capture must not outlive the window. Leaving waits until this handler has returned,
        // since it hides and destroys the window the event came to.
        if (area->HasCapture())
            area->ReleaseMouse();
        CallAfter([this] { leave(); });
    } else if (type == wxEVT_MIDDLE_DOWN) {
        toggleActual(event.GetPosition());
    } else if (type == wxEVT_MOUSEWHEEL && event.ControlDown() &&
               event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL && event.GetWheelRotation() != 0) {
        zoomStep(event.GetWheelRotation() > 0 ? 1 : -1, event.GetPosition());
        // Not skipped, as the wheel has done its work; a wheel without Ctrl goes on below.
        return;
    }
    event.Skip();
}

void FullScreen::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    // The shown photo reaches the screen first: that is what is waited for.
    if (!painted || photos.empty())
        return;
    // One bitmap an idle event, then more idle time is asked for, so that keys and clicks are
    // handled in between.
    for (const wxImage* picture : wanted()) {
        if (fitted.has(picture))
            continue;
        // A repaint still pending is done before the slow work starts.
        area->Update();
        fitted.get(picture);
        event.RequestMore();
        return;
    }
}

void FullScreen::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(area);
    painted = true;
    if (pendingActual != wxDefaultPosition) {
        // Cleared before use so that it is done once. The view is made here, in time for the
        // drawing below, and its refresh brings another paint.
        const wxPoint at = pendingActual;
        pendingActual = wxDefaultPosition;
        if (!photos.empty() && photos[index]->image.IsOk())
            startActual(area->ScreenToClient(wxGetMousePosition()), at);
    }
    const wxSize size = area->GetClientSize();
    // Black around the picture only: a screen of pixels filled and then
    // covered again would cost a good part of the frame.
    wxRect picture;
    if (actual && actualView.IsOk()) {
        picture = wxRect(actualViewAt, actualView.GetLogicalSize());
        dc.DrawBitmap(actualView, actualViewAt, false);
    } else if (const FittedBitmap* fit = shownFit()) {
        // The same centring as in zoomStep(), which has to start from where the picture is seen.
        picture = wxRect(wxPoint((size.x - fit->drawn.x) / 2, (size.y - fit->drawn.y) / 2),
                         fit->drawn);
        dc.DrawBitmap(fit->bitmap, picture.GetPosition(), false);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    if (picture.IsEmpty()) {
        dc.DrawRectangle(wxRect(size));
    } else {
        // Two strips of full width above and below, then one on each side. A picture 1440 wide at
        // x 240 on a screen of 1920 has its right edge at 1679, as GetRight is the last column
        // inside: both side strips are 240 wide.
        dc.DrawRectangle(0, 0, size.x, picture.y);
        dc.DrawRectangle(0, picture.GetBottom() + 1, size.x, size.y - picture.GetBottom() - 1);
        dc.DrawRectangle(0, picture.y, picture.x, picture.height);
        dc.DrawRectangle(picture.GetRight() + 1, picture.y, size.x - picture.GetRight() - 1,
                         picture.height);
    }

    const std::vector<wxString> band = bandLines();
    const wxString middle = middleText();
    const wxString mark = markText();
    // Without text the paint ends here and no graphics context is made.
    if (band.empty() && middle.empty() && mark.empty())
        return;
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    const wxFont font = bandFont();
    gc->SetFont(font, *wxWHITE);
    if (!middle.empty()) {
        double w = 0, h = 0;
        gc->GetTextExtent(middle, &w, &h);
        gc->DrawText(middle, (size.x - w) / 2, (size.y - h) / 2);
    }
    if (!band.empty()) {
        // Half a line above and below the lines, each centred.
        double w = 0, h = 0;
        gc->GetTextExtent(band.front(), &w, &h);
        const double bandHeight = h * double(band.size() + 1);
        gc->SetPen(*wxTRANSPARENT_PEN);
        // Partly transparent, so the picture still shows through the band.
        gc->SetBrush(wxBrush(wxColour(0, 0, 0, 170)));
        gc->DrawRectangle(0, size.y - bandHeight, size.x, bandHeight);
        for (size_t i = 0; i < band.size(); ++i) {
            double lw = 0, lh = 0;
            gc->GetTextExtent(band[i], &lw, &lh);
            // Centred, but at least one line's height from the left edge.
            gc->DrawText(band[i], std::max(h, (size.x - lw) / 2),
                         size.y - bandHeight + h / 2 + h * double(i));
        }
    }
    if (!mark.empty()) {
        // Small, in the top right corner, for as long as the pause lasts.
        // The pause sign is drawn as its two bars: few fonts have its
        // glyph (DejaVu, Debian's default, has not).
        wxFont small = font;
        small.SetPixelSize(wxSize(0, std::max(12, size.y / markFontDivisor)));
        gc->SetFont(small, *wxWHITE);
        // What comes before the first space is the sign, drawn below as bars; the rest is written
        // as text.
        const wxString words = mark.AfterFirst(' ');
        double w = 0, h = 0;
        gc->GetTextExtent(words, &w, &h);
        // The sign is two bars with a gap as wide as a bar: words 21 high give a padding of 10.5,
        // bars of 3 and a sign of 9.
        const double pad = h / 2, bar = std::max(2.0, h / 7), sign = 3 * bar;
        // From left to right: padding, sign, padding, words, padding.
        const double boxWidth = sign + pad + w + 2 * pad;
        const double boxLeft = size.x - boxWidth - pad;
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(wxColour(0, 0, 0, 170)));
        gc->DrawRoundedRectangle(boxLeft, pad, boxWidth, h + pad, pad / 2);
        gc->SetBrush(*wxWHITE_BRUSH);
        // The text starts half a padding inside the box, at 1.5 paddings. The bars are 0.7 of its
        // height, so 0.15 above and below centres them on it.
        const double top = pad * 1.5 + h * 0.15;
        gc->DrawRectangle(boxLeft + pad, top, bar, h * 0.7);
        gc->DrawRectangle(boxLeft + pad + 2 * bar, top, bar, h * 0.7);
        gc->DrawText(words, boxLeft + pad + sign + pad, pad * 1.5);
    }
}
