#ifndef PHOTOVIEWER_IMAGESHOW_H
#define PHOTOVIEWER_IMAGESHOW_H

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <wx/window.h>

#include "bitmaps/prepared.h"
#include "zoom/fullsizepicture.h"
#include "zoom/zoomlayout.h"

class BackgroundFit;
class wxThreadEvent;

// Size at which a picture of size `picture` is shown in an area of size
// `area`: unchanged when it fits, otherwise reduced by the smaller of the
// two ratios (the result may have a zero side). The ratios are formed in
// extended precision and rounded to double, the products are truncated
// from extended precision: this is what decides the last pixel.
wxSize fitSize(const wxSize& area, const wxSize& picture);

// The pixels that show a picture fitted to an area: a reduced copy, or the
// picture itself (`whole`), at `perUnit` pixels per window unit, drawn at
// `drawn` window units; nothing to draw when `drawn` is empty.
struct FitReduction
{
    wxImage reduced;
    bool whole = false;
    int perUnit = 1;
    wxSize drawn;
};

// Who makes a fit's reduced copy: the framework's Scale(HIGH) on the
// calling thread, or reducedCopy on `threads` threads (picture/reduce/reduce.h),
// the same bytes either way.
struct Resampling
{
    std::size_t threads = 1;
    bool own = false;
    // The program on `n` threads (loadThreads()): the framework's Scale when
    // it works alone, as it always has; reducedCopy on all of them otherwise.
    static Resampling onThreads(std::size_t n) { return Resampling{n, n > 1}; }
};

// The reduction fitBitmap makes: it only reads `picture` and touches
// nothing of the windows, so it may run on any thread while the picture
// is not changed. Without a resampling, onThreads(loadThreads()) as read
// now.
FitReduction reduceToFit(const wxImage& picture, const wxSize& area, double scale,
                         const Resampling& resampling);
FitReduction reduceToFit(const wxImage& picture, const wxSize& area, double scale);

// The bitmap of a reduction of `picture`, on the GUI thread.
FittedBitmap bitmapOf(const wxImage& picture, const FitReduction& reduction);

// The bitmap that shows `picture` fitted to `area` (window units) on a
// screen of `scale` pixels per window unit. The fit is the same at every
// scale; a reduced copy gets as many pixels as the screen gives the fitted
// size, a whole number per window unit, never more than the picture has.
// An empty bitmap when the picture is empty or shrinks to nothing.
FittedBitmap fitBitmap(const wxImage& picture, const wxSize& area, double scale,
                       const Resampling& resampling);
FittedBitmap fitBitmap(const wxImage& picture, const wxSize& area, double scale);

// The picture area: shows one bitmap, fitted to the client area at the
// moment the picture is given, centred at every repaint. Zoomed on demand
// (Ctrl-wheel here, the keys through zoomStep), then dragged to pan; each
// picture given starts at the fit again.
class imageShow : public wxWindow
{
public:
    imageShow(wxWindow* parent, int id);
    ~imageShow() override;

    // Replaces the shown picture; `image` is only read. An empty picture, or
    // one that would shrink to nothing, leaves the view blank. `photo`, when
    // given, is the record `image` belongs to: a zoom counts in its own
    // size, and beyond a copy held at the screen's size shows its file's
    // pixels (FullSizePicture).
    void setImage(wxImage* image, const Photo* photo = nullptr);

    // The pictures likely to be given next (either may be null): their
    // bitmaps are made one at a time when the program is idle, for the
    // current size, and kept until the next call or a resize. With more
    // than one thread (loadThreads()) they are reduced on a thread of
    // their own, and only their bitmaps made on this one.
    void prepareAhead(const wxImage* first, const wxImage* second);

    // The bitmap being shown, or null when the view is blank.
    const wxBitmap* shownBitmap() const { return bitmap; }
    // The size in window units at which it is drawn.
    wxSize shownSize() const { return drawn; }
    // Whether the last picture given was shown from a prepared bitmap.
    bool shownPrepared() const { return fromPrepared; }
    const PreparedBitmaps& prepared() const { return ahead; }
    // Forgets the prepared bitmaps: the next picture is fitted afresh.
    void dropPrepared() { ahead.clear(); }
    // Leaves the view blank and lets go of every picture it was given or
    // asked to prepare, the background thread's copies included (it waits
    // for the one in hand): the catalogue's pictures may then be freed.
    void forgetPictures();
    // The thread that reduces the neighbours, or null when they are made
    // here while idle.
    BackgroundFit* backgroundFit() const { return background.get(); }

    // One zoom step in (`direction` > 0) or out about `pointer` (client
    // coordinates; the middle of the view when it is wxDefaultPosition),
    // from the fit or the zoom shown. Nothing for a blank view.
    void zoomStep(int direction, const wxPoint& pointer = wxDefaultPosition);
    // Back to the fit, exactly as the picture was given.
    void zoomToFit();
    // Whether the picture is shown at a zoom of its own rather than fitted.
    bool zoomed() const { return zooming; }
    // Where the zoomed picture lies, in screen pixels of the client area.
    const ZoomPlace& zoomPlace() const { return place; }
    // Told what the status bar says of the zoom at each change: the zoom,
    // or nothing back at the fit.
    std::function<void(const wxString&)> onZoom;

private:
    void OnPaint(wxPaintEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnReduced(wxThreadEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnDrag(wxMouseEvent& event);
    // Returns the note of a photo whose file could not stand in for its copy.
    wxString makeZoomView();
    void endZoom();
    int pixelsPerUnit() const;
    void requestReductions(const wxSize& area, double scale);
    void startBackground();
    double screenScale() const;

    wxBitmap* bitmap = nullptr;
    wxSize drawn;

    // What a bitmap was made from and for.
    struct Shown
    {
        const wxImage* picture = nullptr;
        wxSize area;
        double scale = 1;
        FittedBitmap made;
    };
    Shown shown;   // the bitmap shown now (its bitmap is `bitmap`)
    const Photo* shownPhoto = nullptr;   // the record of the shown picture, if told
    FullSizePicture fullSize;            // its file's pixels, while zoomed beyond its copy
    wxSize zoomSize() const;             // the size a zoom counts in
    Shown left;    // the one shown before, until the next prepareAhead

    PreparedBitmaps ahead;
    std::unique_ptr<BackgroundFit> background;
    Resampling resampling;   // for a picture fitted here, read once with the window
    struct Asked
    {
        const wxImage* picture;
        wxSize area;
        double scale;
        bool operator==(const Asked& o) const
        {
            return picture == o.picture && area == o.area && scale == o.scale;
        }
    };
    std::vector<Asked> asked;   // what the background thread was last given
    wxSize lastArea;   // the client size at the last size event
    bool fromPrepared = false;
    bool painted = false;   // since the last picture was given

    bool zooming = false;
    ZoomPlace place;
    wxBitmap zoomView;     // the part of the zoomed picture in the view
    wxPoint zoomViewAt;    // where it is drawn, window units
    bool dragging = false;
    wxPoint dragFrom;

    wxDECLARE_EVENT_TABLE();
};

#endif
