#include "fullscreen/screenbitmaps.h"

#include <algorithm>
#include <numeric>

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
    entries.clear();
}

bool ScreenBitmaps::has(const wxImage* picture) const
{
    return std::any_of(entries.begin(), entries.end(), [picture](const Entry& e) {
        return e.picture == picture && e.pixels == picture->GetRefData();
    });
}

const FittedBitmap& ScreenBitmaps::get(const wxImage* picture, bool* held)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [picture](const Entry& e) {
        return e.picture == picture && e.pixels == picture->GetRefData();
    });
    if (held)
        *held = found != entries.end();
    if (found != entries.end())
        return found->made;
    // Room first, so that never more than `capacity` are held at once:
    // the oldest goes.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [picture](const Entry& e) { return e.picture == picture; }),
                  entries.end());
    if (entries.size() >= capacity && !entries.empty())
        entries.erase(entries.begin());
    entries.push_back({picture, picture->GetRefData(), fitBitmap(*picture, area, scale)});
    makeDrawable(entries.back().made.bitmap);
    return entries.back().made;
}

void ScreenBitmaps::keepOnly(const std::vector<const wxImage*>& pictures)
{
    std::vector<const wxImage*> kept;
    for (const wxImage* p : pictures)
        if (p && kept.size() < capacity && std::find(kept.begin(), kept.end(), p) == kept.end())
            kept.push_back(p);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&kept](const Entry& e) {
                                     return std::find(kept.begin(), kept.end(), e.picture) ==
                                            kept.end();
                                 }),
                  entries.end());
}

size_t ScreenBitmaps::bytes() const
{
    // Each pixel as made (three bytes) and as drawn (four).
    return std::accumulate(entries.begin(), entries.end(), size_t(0),
                           [](size_t total, const Entry& e) {
                               const wxBitmap& b = e.made.bitmap;
                               return b.IsOk() ? total + size_t(b.GetWidth()) * b.GetHeight() * 7
                                               : total;
                           });
}
