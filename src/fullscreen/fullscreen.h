#ifndef PHOTOVIEWER_FULLSCREEN_H
#define PHOTOVIEWER_FULLSCREEN_H

#include <functional>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "fullscreen/fullscreenlayout.h"
#include "load/readcatalogue.h"
#include "fullscreen/screenbitmaps.h"
#include "zoom/fullsizepicture.h"
#include "zoom/zoomlayout.h"

// How the full-screen window starts.
struct FullScreenOptions
{
    bool slideshow = false;
    int interval = 5;            // seconds between two photos of the slideshow
    int secondMs = 1000;         // the slideshow's second, shorter in the tests
    int pointerHideMs = 2000;    // the pointer hides after this long without motion
    // A picture pixel to show in actual pixels under the pointer from the
    // start, or wxDefaultPosition for the fit.
    wxPoint actualAt = wxDefaultPosition;
    // Told when a photo is turned here: bitmaps made elsewhere from its old
    // pixels must go, since the turned ones may lie where the old ones were.
    std::function<void()> turned;
};

// The photos one at a time on a borderless window covering the monitor
// that holds `owner`: black around the picture fitted to the screen, a
// caption on a dark band over its bottom, the next and previous photos
// prepared while idle; a slideshow; the picture's own pixels or another
// zoom on demand.
// It destroys itself when left, after telling `onLeave` the photo shown last.
class FullScreen : public wxFrame
{
public:
    using Leave = std::function<void(size_t shown)>;

    FullScreen(wxWindow* owner, const Catalogue& photos, size_t start,
               const FullScreenOptions& options, Leave onLeave);
    ~FullScreen() override;

    // Shows photo `index` fitted to the screen.
    void show(size_t index);
    // Back to the main window.
    void leave();

    size_t shownIndex() const { return index; }
    wxWindow* canvas() const { return area; }
    const ScreenBitmaps& bitmaps() const { return fitted; }
    // The fitted bitmap shown now, null when there is none (no picture, or in actual pixels).
    const FittedBitmap* shownFit() const;
    // Whether the photo was shown from a bitmap prepared before it was asked for.
    bool shownPrepared() const { return fromPrepared; }
    bool inActualPixels() const { return actual && place.zoom == 1; }
    // Where the picture's top left corner is, in screen pixels, in actual pixels.
    wxPoint actualCorner() const { return place.origin; }
    // Whether the picture is shown at a zoom of its own (its own pixels
    // included), and where it lies then.
    bool zoomed() const { return actual; }
    const ZoomPlace& zoomPlace() const { return place; }
    // One zoom step in or out about `pointer` (window units), and back to the fit.
    void zoomStep(int direction, const wxPoint& pointer);
    void zoomToFit();
    bool slideshowRunning() const { return slideshow && !paused; }
    bool slideshowPaused() const { return slideshow && paused; }
    int interval() const { return options.interval; }
    bool captionShown() const { return showCaption; }
    // What the band says now (the caption, and a passing message), and
    // what the middle of the screen says.
    wxString bandText() const;
    wxString middleText() const;
    // The band's text as it is drawn: one line when it fits the screen,
    // else the caption's lines (captionLines) and the passing message.
    std::vector<wxString> bandLines() const;
    // The mark in the top right corner while the slideshow is paused.
    wxString markText() const { return slideshowPaused() ? pauseMarkText() : wxString(); }
    // How wide the band's font draws `text`, in window units.
    double bandTextWidth(const wxString& text) const;
    bool pointerHidden() const { return hiddenPointer; }
    // Keeps the shown photo's bitmap only: the next move fits afresh.
    void forgetPrepared();
    // The pixel bytes the window holds in bitmaps.
    size_t bitmapBytes() const;

private:
    void OnKey(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnSlideTimer(wxTimerEvent& event);

    void go(PhotoMove move);
    void toggleActual(const wxPoint& pointer);
    void startActual(const wxPoint& pointer, const wxPoint& at);
    bool useTool(int keyCode, int modifiers);
    // Returns the note of a photo whose file could not stand in for its copy.
    wxString makeActualView();
    void message(const wxString& text);
    void restartSlideshow();
    double scale() const;
    wxFont bandFont() const;
    wxSize screenPixels() const;
    std::vector<const wxImage*> wanted() const;
    size_t following() const;
    size_t preceding() const;

    const Catalogue& photos;
    FullScreenOptions options;
    Leave onLeave;
    wxWindow* area;
    wxSize screenArea;   // the monitor's size, window units
    ScreenBitmaps fitted;
    size_t index = 0;
    bool fromPrepared = false;
    bool painted = false;
    bool left = false;

    bool slideshow;
    bool paused = false;
    wxTimer slideTimer;
    wxTimer pointerTimer;
    wxTimer messageTimer;
    wxString passing;   // the message shown for a moment in the band
    bool showCaption = true;
    // The last lines made, for the band's text and width they were made for.
    mutable wxString linesFor;
    mutable int linesWidth = -1;
    mutable std::vector<wxString> lines;
    bool hiddenPointer = false;

    bool actual = false;      // at a zoom of its own, not the fit
    ZoomPlace place;          // its zoom, size and corner, screen pixels
    wxBitmap actualView;      // the part of the picture on screen
    FullSizePicture fullSize; // the shown photo's file's pixels, beyond a copy held reduced
    wxPoint actualViewAt;     // where it is drawn, window units
    wxPoint pendingActual = wxDefaultPosition;   // to show in actual pixels at the first paint
    bool dragging = false;
    wxPoint dragFrom;
};

#endif
