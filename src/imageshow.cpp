#include "imageshow.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/event.h>

#include "bitmaps/backgroundfit.h"
#include "fullscreen/fullscreenlayout.h"
#include "load/threads.h"
#include "picture/reduce/reduce.h"
#include "zoom/zoomedpart.h"

wxSize fitSize(const wxSize& area, const wxSize& picture)
{
    const int w = picture.x, h = picture.y;
    if (w <= 0 || h <= 0 || area.x <= 0 || area.y <= 0)
        return wxSize(0, 0);

    const double rx = static_cast<double>(static_cast<long double>(area.x) / w);
    const double ry = static_cast<double>(static_cast<long double>(area.y) / h);
    const double r = ry > rx ? rx : ry;
    if (r >= 1)
        return picture;   // never enlarged

    const int fittedH = static_cast<int>(static_cast<long double>(h) * r);
    const int fittedW = static_cast<int>(static_cast<long double>(w) * r);
    return wxSize(fittedW, fittedH);
}

FitReduction reduceToFit(const wxImage& picture, const wxSize& area, double scale,
                         const Resampling& resampling)
{
    FitReduction out;
    // An invalid wxImage asserts on every size query, so test it first.
    if (!picture.IsOk())
        return out;
    const wxSize fitted = fitSize(area, picture.GetSize());
    if (fitted.x <= 0 || fitted.y <= 0)
        return out;
    out.drawn = fitted;
    if (fitted == picture.GetSize()) {
        out.whole = true;
        return out;
    }
    // A whole number of screen pixels per window unit puts each pixel of
    // the copy on one pixel of the screen; fewer when the picture has not
    // that many.
    int perUnit = scale >= 2 ? static_cast<int>(scale) : 1;
    while (perUnit > 1 &&
           (fitted.x * perUnit > picture.GetWidth() || fitted.y * perUnit > picture.GetHeight()))
        --perUnit;
    out.perUnit = perUnit;
    const wxSize pixels(fitted.x * perUnit, fitted.y * perUnit);
    // The framework's resampler gives back the picture itself at its own
    // size: drawn whole at that scale instead, without a copy made here.
    if (pixels == picture.GetSize())
        out.whole = true;
    else if (!resampling.own)
        out.reduced = picture.Scale(pixels.x, pixels.y, wxIMAGE_QUALITY_HIGH);
    else
        out.reduced = reducedCopy(picture, pixels.x, pixels.y, resampling.threads);
    return out;
}

FitReduction reduceToFit(const wxImage& picture, const wxSize& area, double scale)
{
    return reduceToFit(picture, area, scale, Resampling::onThreads(loadThreads()));
}

FittedBitmap bitmapOf(const wxImage& picture, const FitReduction& reduction)
{
    FittedBitmap out;
    if (reduction.drawn.x <= 0 || reduction.drawn.y <= 0)
        return out;
    out.drawn = reduction.drawn;
    const wxImage& pixels = reduction.whole ? picture : reduction.reduced;
    if (reduction.perUnit == 1)
        out.bitmap = wxBitmap(pixels);
    else
        out.bitmap = wxBitmap(pixels, -1, reduction.perUnit);
    return out;
}

FittedBitmap fitBitmap(const wxImage& picture, const wxSize& area, double scale,
                       const Resampling& resampling)
{
    return bitmapOf(picture, reduceToFit(picture, area, scale, resampling));
}

FittedBitmap fitBitmap(const wxImage& picture, const wxSize& area, double scale)
{
    return fitBitmap(picture, area, scale, Resampling::onThreads(loadThreads()));
}

wxBEGIN_EVENT_TABLE(imageShow, wxWindow)
    EVT_PAINT(imageShow::OnPaint)
wxEND_EVENT_TABLE()

imageShow::imageShow(wxWindow* parent, int id)
    : wxWindow(parent, id, wxPoint(0, 0), wxSize(300, 200),
               wxSUNKEN_BORDER | wxFULL_REPAINT_ON_RESIZE, wxPanelNameStr)
{
    // Both pass the event on: the framework's own handling stays as it is.
    Bind(wxEVT_IDLE, &imageShow::OnIdle, this);
    Bind(wxEVT_SIZE, &imageShow::OnSize, this);
    // Each passes the event on as well: a double-click still opens full screen.
    Bind(wxEVT_MOUSEWHEEL, &imageShow::OnWheel, this);
    for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION})
        Bind(type, &imageShow::OnDrag, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging = false; });
    resampling = Resampling::onThreads(loadThreads());
    if (resampling.threads > 1)
        Bind(wxEVT_THREAD, &imageShow::OnReduced, this);
    startBackground();
}

void imageShow::startBackground()
{
    if (resampling.threads > 1) {
        // The worker's word that a reduction is done, queued to this
        // window: the framework's queue is the one thing it may touch.
        // A neighbour is reduced on the worker alone: a key pressed
        // meanwhile has its photo fitted on all the cores beside it, and
        // every core the neighbour took would slow that fit, the one the
        // user waits for (ten Down 40 ms apart through 24 MP photos on 15
        // cores: the last photo 25 ms after the last press with the worker
        // alone, 77 ms with it on half the cores, 92 ms on all).
        background = std::make_unique<BackgroundFit>(
            [this] { wxQueueEvent(this, new wxThreadEvent(wxEVT_THREAD, GetId())); },
            Resampling{1, true});
    }
}

void imageShow::forgetPictures()
{
    // The worker ends, with it the copies its jobs held; a new one waits
    // for the next pictures. A word it queued before ending finds nothing.
    background.reset();
    startBackground();
    asked.clear();
    ahead.clear();
    left = Shown();
    shown = Shown();
    shownPhoto = nullptr;
    fullSize.forget();
    delete bitmap;
    bitmap = nullptr;
    drawn = wxSize();
    fromPrepared = false;
    painted = false;
    Refresh(true, nullptr);
}

imageShow::~imageShow()
{
    background.reset();   // its thread ends before the window's event queue goes
    delete bitmap;
}

double imageShow::screenScale() const
{
    return GetContentScaleFactor();
}

void imageShow::setImage(wxImage* image, const Photo* photo)
{
    shownPhoto = photo && image == &photo->image ? photo : nullptr;
    // The photo shown until now is a neighbour of the next one, most often:
    // its bitmap is worth keeping, if the next prepareAhead wants it.
    left = Shown();
    if (bitmap && shown.picture)
        left = Shown{shown.picture, shown.area, shown.scale, FittedBitmap{*bitmap, drawn}};
    delete bitmap;
    bitmap = nullptr;
    drawn = wxSize();
    fromPrepared = false;
    endZoom();
    shown = Shown{image, GetClientSize(), screenScale(), FittedBitmap()};

    const FittedBitmap* ready = ahead.find(image, shown.area, shown.scale);
    const FittedBitmap made = ready ? FittedBitmap() : fitBitmap(*image, shown.area, shown.scale, resampling);
    const FittedBitmap& result = ready ? *ready : made;
    if (result.bitmap.IsOk()) {
        bitmap = new wxBitmap(result.bitmap);
        drawn = result.drawn;
        fromPrepared = ready != nullptr;
    }
    painted = false;
    Refresh(true, nullptr);
}

void imageShow::prepareAhead(const wxImage* first, const wxImage* second)
{
    ahead.want(first, second);
    if (left.picture && (left.picture == first || left.picture == second))
        ahead.store(left.picture, left.area, left.scale, left.made);
    left = Shown();
}

void imageShow::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    left = Shown();   // not wanted by the last prepareAhead
    // The shown picture is painted first: its paint is what the user waits for.
    if (!painted)
        return;
    const wxSize area = GetClientSize();
    const double scale = screenScale();
    if (background) {
        requestReductions(area, scale);
        return;
    }
    const wxImage* picture = ahead.next(area, scale);
    if (!picture)
        return;
    // What has been painted reaches the screen before the work begins.
    Update();
    ahead.store(picture, area, scale, fitBitmap(*picture, area, scale, resampling));
    if (ahead.next(area, scale))
        event.RequestMore();   // the other one at the next turn
}

void imageShow::requestReductions(const wxSize& area, double scale)
{
    const std::vector<const wxImage*> missing = ahead.missing(area, scale);
    std::vector<Asked> now(missing.size());
    std::transform(missing.begin(), missing.end(), now.begin(), [&](const wxImage* picture) {
        return Asked{picture, area, scale};
    });
    if (now == asked)
        return;
    asked = now;
    std::vector<BackgroundFit::Job> jobs(missing.size());
    std::transform(missing.begin(), missing.end(), jobs.begin(), [&](const wxImage* picture) {
        return BackgroundFit::Job{picture, *picture, area, scale};
    });
    background->want(std::move(jobs));
}

void imageShow::OnReduced(wxThreadEvent&)
{
    const wxSize area = GetClientSize();
    const double scale = screenScale();
    for (const auto& done : background->take()) {
        const BackgroundFit::Job& job = *done->job;
        // Kept only for the picture's pixels and the area as they are now.
        if (job.area != area || job.scale != scale || !ahead.wanted(job.key) ||
            job.key->GetRefData() != job.picture.GetRefData())
            continue;
        ahead.store(job.key, area, scale, bitmapOf(job.picture, done->reduction));
    }
    if (painted)
        requestReductions(area, scale);
}

void imageShow::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize area = GetClientSize();
    if (area != lastArea)
        ahead.clear();
    lastArea = area;
    // The zoom stays; the picture is kept over the new area.
    if (zooming) {
        place = panBy(place, wxPoint(0, 0), area * pixelsPerUnit(), pixelsPerUnit());
        makeZoomView();
    }
}

int imageShow::pixelsPerUnit() const
{
    return std::max(1, static_cast<int>(screenScale()));
}

void imageShow::zoomStep(int direction, const wxPoint& pointer)
{
    const wxImage* picture = shown.picture;
    if (!picture || !picture->IsOk() || !bitmap)
        return;
    const int unit = pixelsPerUnit();
    const wxSize area = GetClientSize();
    const wxPoint at = (pointer == wxDefaultPosition ? wxPoint(area.x / 2, area.y / 2) : pointer) * unit;
    ZoomPlace now = place;
    if (!zooming) {
        // From the fit as it is drawn.
        now.zoomed = drawn * unit;
        now.zoom = fitZoom(now.zoomed, zoomSize());
        now.origin = wxPoint((area.x - drawn.x) / 2, (area.y - drawn.y) / 2) * unit;
    }
    const double zoom = stepZoom(now.zoom, direction);
    if (zooming && zoom == now.zoom)
        return;   // at the end of the range
    place = zoomAbout(now, zoom, zoomSize(), area * unit, at, unit);
    zooming = true;
    const wxString note = makeZoomView();
    if (onZoom)
        onZoom(note.empty() ? zoomText(zoom) : zoomText(zoom) + L" \u2014 " + note);
}

void imageShow::zoomToFit()
{
    if (!zooming)
        return;
    endZoom();
    Refresh(true, nullptr);
}

wxSize imageShow::zoomSize() const
{
    return shownPhoto ? ownSize(*shownPhoto) : shown.picture->GetSize();
}

void imageShow::endZoom()
{
    const bool was = zooming;
    zooming = false;
    zoomView = wxBitmap();
    fullSize.forget();
    dragging = false;
    if (HasCapture())
        ReleaseMouse();
    if (was && onZoom)
        onZoom(wxString());
}

wxString imageShow::makeZoomView()
{
    const int unit = pixelsPerUnit();
    const wxRect part = visiblePart(GetClientSize() * unit, place.zoomed, place.origin);
    wxString note;
    const wxImage* source = shownPhoto ? &fullSize.pixels(*shownPhoto, place.zoomed, &note) : shown.picture;
    const wxImage pixels = part.IsEmpty() || !source
                               ? wxImage()
                               : zoomedPart(*source, place.zoomed, part, resampling.threads);
    zoomView = pixels.IsOk() ? wxBitmap(pixels, -1, screenScale()) : wxBitmap();
    zoomViewAt = wxPoint(std::max(place.origin.x, 0) / unit, std::max(place.origin.y, 0) / unit);
    Refresh(true, nullptr);
    return note;
}

void imageShow::OnWheel(wxMouseEvent& event)
{
    if (!event.ControlDown() || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL ||
        event.GetWheelRotation() == 0) {
        event.Skip();
        return;
    }
    zoomStep(event.GetWheelRotation() > 0 ? 1 : -1, event.GetPosition());
}

void imageShow::OnDrag(wxMouseEvent& event)
{
    event.Skip();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        if (!zooming)
            return;
        dragging = true;
        dragFrom = event.GetPosition();
        if (!HasCapture())
            CaptureMouse();
    } else if (type == wxEVT_LEFT_UP) {
        dragging = false;
        if (HasCapture())
            ReleaseMouse();
    } else if (dragging && zooming && event.LeftIsDown()) {
        const int unit = pixelsPerUnit();
        const ZoomPlace moved =
            panBy(place, (event.GetPosition() - dragFrom) * unit, GetClientSize() * unit, unit);
        dragFrom = event.GetPosition();
        if (!(moved == place)) {
            place = moved;
            makeZoomView();
        }
    }
}

void imageShow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PrepareDC(dc);
    painted = true;
    if (zooming) {
        if (zoomView.IsOk())
            dc.DrawBitmap(zoomView, zoomViewAt, false);
        return;
    }
    if (!bitmap || !bitmap->IsOk())
        return;
    // Centred by the size it is drawn at, in window units, whatever the
    // number of pixels the bitmap holds.
    const wxSize area = dc.GetSize();
    const int x = (area.x - drawn.x) / 2;
    const int y = (area.y - drawn.y) / 2;
    dc.DrawBitmap(*bitmap, x, y, false);
}
