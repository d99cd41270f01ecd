/*
 * Computes zoom factors and places for a picture on a screen, holding no state. fitZoom() gives
 * the factor that stepZoom() moves from, and zoomAbout() turns a factor into a size, through
 * zoomedSize(), and a corner. zoomAbout() and panBy() both end in clampOrigin(), so that one
 * function decides how far a picture may slide.
 */
#include "zoom/zoomlayout.h"

#include <algorithm>
#include <cmath>

#include "fullscreen/fullscreenlayout.h"

namespace {

// Zooms this close to 1 are 1: a step from the fit is the fit's ratio
// times 1.25, which need not land on 1 exactly in binary.
constexpr double nearOne = 1e-9;

}

double stepZoom(double zoom, int direction)
{
    // Written as a negated test so that NaN is caught too, which clamp would let through; zero,
    // negative and NaN zooms become 1.
    if (direction == 0 || !(zoom > 0))
        return std::clamp(zoom > 0 ? zoom : 1.0, smallestZoom, largestZoom);
    double next = direction > 0 ? zoom * zoomStepFactor : zoom / zoomStepFactor;
    // From 0.9 a step in gives 1.125, which passes 1 and so stops there; from 1 itself the test
    // fails and the step goes on to 1.25.
    if (direction > 0 && zoom < 1 - nearOne && next > 1 + nearOne)
        next = 1;
    if (direction < 0 && zoom > 1 + nearOne && next < 1 - nearOne)
        next = 1;
    if (std::abs(next - 1) <= nearOne)
        next = 1;
    return std::clamp(next, smallestZoom, largestZoom);
}

double fitZoom(const wxSize& drawnPx, const wxSize& picture)
{
    if (picture.x <= 0 || picture.y <= 0 || drawnPx.x <= 0 || drawnPx.y <= 0)
        return 1;
    return std::min(double(drawnPx.x) / picture.x, double(drawnPx.y) / picture.y);
}

wxSize zoomedSize(const wxSize& picture, double zoom)
{
    const auto side = [zoom](int s) {
        const double z = std::round(double(s) * zoom);
        // Clamped while still a double, since converting a double beyond int's range is undefined.
        return static_cast<int>(std::clamp(z, 1.0, 1e9));
    };
    return wxSize(side(picture.x), side(picture.y));
}

ZoomPlace zoomAbout(const ZoomPlace& place, double zoom, const wxSize& picture,
                    const wxSize& screen, const wxPoint& pointer, int unit)
{
    ZoomPlace out;
    out.zoom = zoom;
    out.zoomed = zoomedSize(picture, zoom);
    // The point under the pointer, as a share of the picture along each side.
    const auto along = [](int p, int origin, int from, int to) {
        // With the picture's edge at 100, 400 wide, and the pointer at 200, the share is 0.25; at
        // 500 wide the edge moves to 200 - 125 = 75.
        const double share = from > 0 ? double(p - origin) / from : 0.5;
        return static_cast<int>(std::lround(p - share * to));
    };
    const wxPoint moved(along(pointer.x, place.origin.x, place.zoomed.x, out.zoomed.x),
                        along(pointer.y, place.origin.y, place.zoomed.y, out.zoomed.y));
    out.origin = clampOrigin(screen, out.zoomed, moved, unit);
    return out;
}

ZoomPlace panBy(const ZoomPlace& place, const wxPoint& delta, const wxSize& screen, int unit)
{
    ZoomPlace out = place;
    out.origin = clampOrigin(screen, place.zoomed, place.origin + delta, unit);
    return out;
}

wxPoint pictureUnder(const ZoomPlace& place, const wxSize& picture, const wxPoint& pointer)
{
    if (place.zoomed.x <= 0 || place.zoomed.y <= 0 || picture.x <= 0 || picture.y <= 0)
        return wxPoint(0, 0);
    const auto along = [](int offset, int zoomedSide, int pictureSide) {
        const long long p = static_cast<long long>(offset) * pictureSide / zoomedSide;
        return static_cast<int>(std::clamp<long long>(offset < 0 ? 0 : p, 0, pictureSide - 1));
    };
    return wxPoint(along(pointer.x - place.origin.x, place.zoomed.x, picture.x),
                   along(pointer.y - place.origin.y, place.zoomed.y, picture.y));
}

wxString zoomText(double zoom)
{
    return wxString::Format(L"Zoom : %ld\u00a0%%", std::lround(zoom * 100));
}
