#include "fullscreen/screenbitmaps.h"

#include <algorithm>

#include <wx/dcmemory.h>

#include "imageshow.h"

namespace {

// The framework turns a bitmap made from a picture into the form it draws
// from at its first drawing, and keeps that: drawn once here, on a pixel,
// a prepared bitmap costs nothing of that when it is shown.
void makeDrawable(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        return;
    wxBitmap pixel;
    pixel.Create(1, 1);
    wxMemoryDC dc(pixel);
    dc.DrawBitmap(bitmap, 0, 0, false);
}

}

void ScreenBitmaps::setScreen(const wxSize& newArea, double newScale)
{
    if (newArea == area && newScale == scale)
        return;
    area = newArea;
    scale = newScale;
    made.clear();
}

bool ScreenBitmaps::has(const wxImage* picture) const
{
    return made.find(picture, area, scale) != nullptr;
}

const FittedBitmap& ScreenBitmaps::get(const wxImage* picture, bool* held)
{
    const FittedBitmap* found = made.find(picture, area, scale);
    if (held)
        *held = found != nullptr;
    if (found)
        return *found;
    const FittedBitmap& fitted = made.store(picture, area, scale, fitBitmap(*picture, area, scale));
    makeDrawable(fitted.bitmap);
    return fitted;
}

void ScreenBitmaps::keepOnly(const std::vector<const wxImage*>& pictures)
{
    std::vector<const wxImage*> kept;
    for (const wxImage* p : pictures)
        if (p && kept.size() < capacity && std::find(kept.begin(), kept.end(), p) == kept.end())
            kept.push_back(p);
    made.keepOnly(kept);
}
