/*
 * Works out texts, photo indices and picture positions from the arguments alone, keeping no state.
 * For actual pixels, pictureAt finds the pixel under the pointer, actualOrigin places the corner
 * to match, clampOrigin limits it and visiblePart gives the part on screen.
 */
#include "fullscreenlayout.h"

#include <algorithm>

wxString captionText(const Photo& photo)
{
    wxString out;
    for (const wxString* part : {&photo.nom, &photo.lieu, &photo.date, &photo.theme}) {
        if (part->empty())
            continue;
        if (!out.empty())
            out += L"  \u2014  ";
        out += *part;
    }
    return out;
}

wxString unavailableText()
{
    return "Image indisponible";
}

int stepInterval(int seconds, int delta)
{
    return std::clamp(seconds + delta, 1, 60);
}

wxString intervalText(int seconds)
{
    return wxString::Format(L"Diaporama : une photo toutes les %d s", seconds);
}

wxString pauseText(bool paused)
{
    return paused ? L"Diaporama en pause" : L"Diaporama repris";
}

size_t moveIndex(size_t current, size_t count, PhotoMove move)
{
    if (count == 0)
        return 0;
    const size_t last = count - 1;
    // An index past the end counts as the last: with 5 photos 9 becomes 4, where Next stays and
    // SlideshowNext gives 0.
    current = std::min(current, last);
    switch (move) {
    case PhotoMove::Next:
        return std::min(current + 1, last);
    case PhotoMove::Previous:
        return current > 0 ? current - 1 : 0;
    case PhotoMove::First:
        return 0;
    case PhotoMove::Last:
        return last;
    case PhotoMove::SlideshowNext:
        return current == last ? 0 : current + 1;
    }
    return current;
}

wxPoint pictureAt(const wxSize& area, const wxSize& drawn, const wxSize& picture,
                  const wxPoint& pointer)
{
    if (drawn.x <= 0 || drawn.y <= 0 || picture.x <= 0 || picture.y <= 0)
        return wxPoint(0, 0);
    // The same centring as in imageShow::OnPaint; the two must agree.
    const wxPoint origin((area.x - drawn.x) / 2, (area.y - drawn.y) / 2);
    // The window unit under the pointer covers picture / drawn pixels: its
    // first one, so that a picture drawn as it is maps one to one.
    const auto along = [](int offset, int drawnSide, int pictureSide) {
        // Multiplied before dividing, in 64 bits against overflow: 4000 pixels drawn over 800
        // units put offset 200 on pixel 1000.
        const long long p = static_cast<long long>(offset) * pictureSide / drawnSide;
        return static_cast<int>(std::clamp<long long>(p, 0, pictureSide - 1));
    };
    return wxPoint(along(pointer.x - origin.x, drawn.x, picture.x),
                   along(pointer.y - origin.y, drawn.y, picture.y));
}

wxPoint actualOrigin(const wxPoint& pointer, const wxPoint& at)
{
    return pointer - at;
}

wxPoint clampOrigin(const wxSize& screen, const wxSize& picture, const wxPoint& origin, int unit)
{
    unit = std::max(unit, 1);
    const auto along = [unit](int screenSide, int pictureSide, int o) {
        // With 4000 pixels on a screen of 1920 the corner stays between -2080 and 0.
        if (pictureSide > screenSide)
            return std::clamp(o, screenSide - pictureSide, 0);
        // Rounded down to a multiple of unit: 1001 pixels on 1920 with unit 2 give 459, then 458.
        return (screenSide - pictureSide) / 2 / unit * unit;
    };
    return wxPoint(along(screen.x, picture.x, origin.x), along(screen.y, picture.y, origin.y));
}

wxRect visiblePart(const wxSize& screen, const wxSize& picture, const wxPoint& origin)
{
    // The negated corner puts the screen in picture coordinates; the intersection cuts what lies
    // outside a smaller picture.
    return wxRect(wxPoint(-origin.x, -origin.y), screen).Intersect(wxRect(picture));
}
