#ifndef PHOTOVIEWER_ZOOMLAYOUT_H
#define PHOTOVIEWER_ZOOMLAYOUT_H

#include <wx/gdicmn.h>
#include <wx/string.h>

// The arithmetic of a picture shown at a zoom of its own, in either view,
// apart from any window. A zoom is screen pixels per picture pixel: 1 is
// the picture's own pixels, whatever the screen's scale.

constexpr double zoomStepFactor = 1.25;
constexpr double smallestZoom = 0.01;
constexpr double largestZoom = 16;

// The zoom one step in (`direction` > 0) or out (< 0) from `zoom`: 1.25
// times more or less, within 1 % to 1600 %. A step that passes over 1
// stops there, so that the picture's own pixels are always one step away.
double stepZoom(double zoom, int direction);

// The zoom the fit shows a picture of `picture` pixels at, when it is
// drawn `drawnPx` screen pixels wide and high: the smaller of the two
// ratios, which the zoom steps start from.
double fitZoom(const wxSize& drawnPx, const wxSize& picture);

// The size of a picture at `zoom`, each side rounded, at least one pixel.
wxSize zoomedSize(const wxSize& picture, double zoom);

// Where a zoomed picture lies: its size and its top left corner, in
// screen pixels of the area it is shown in.
struct ZoomPlace
{
    double zoom = 1;
    wxSize zoomed;
    wxPoint origin;
    bool operator==(const ZoomPlace& o) const
    {
        return zoom == o.zoom && zoomed == o.zoomed && origin == o.origin;
    }
};

// `place` at `zoom` instead, the picture point under `pointer` kept under
// it, then kept over the `screen` as clampOrigin keeps it (`unit` screen
// pixels a window unit).
ZoomPlace zoomAbout(const ZoomPlace& place, double zoom, const wxSize& picture,
                    const wxSize& screen, const wxPoint& pointer, int unit);

// `place` moved by `delta` screen pixels, kept over the screen.
ZoomPlace panBy(const ZoomPlace& place, const wxPoint& delta, const wxSize& screen, int unit);

// The picture pixel of a `picture` under `pointer` in `place` (the nearest
// one when the pointer is off the picture).
wxPoint pictureUnder(const ZoomPlace& place, const wxSize& picture, const wxPoint& pointer);

// What the status bar says of a zoom: "Zoom : 125 %".
wxString zoomText(double zoom);

#endif
