#ifndef PHOTOVIEWER_BITMAPS_BITMAPCACHE_H
#define PHOTOVIEWER_BITMAPS_BITMAPCACHE_H

#include <cstddef>
#include <vector>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

// A picture made ready to draw: its bitmap, and the size in window units at
// which it is drawn (the bitmap may hold more pixels on a high-density screen).
struct FittedBitmap
{
    wxBitmap bitmap;
    wxSize drawn;
};

// The bitmaps a window made of the catalogue's pictures, kept so that
// showing one of them again costs no reduction: the view's neighbours and
// the full-screen window's pictures. Each is kept with the picture, the
// area and the screen's scale it was made for, and the pixels the picture
// held then (a turned picture has new ones), and is found only for those.
// One bitmap a picture, at most `capacity` at once. The pictures are the
// catalogue's, which outlive the windows.
class BitmapCache
{
public:
    explicit BitmapCache(size_t capacity) : capacity(capacity) {}

    // The bitmap made for exactly this picture, area and scale, or null.
    const FittedBitmap* find(const wxImage* picture, const wxSize& area, double scale) const;
    // Keeps `made` as the bitmap of `picture` for that area and scale, in
    // place of the one it had; when `capacity` are held already the oldest
    // goes first. The bitmap as kept.
    const FittedBitmap& store(const wxImage* picture, const wxSize& area, double scale,
                              const FittedBitmap& made);
    // Drops the bitmaps of every picture but `pictures`.
    void keepOnly(const std::vector<const wxImage*>& pictures);
    void clear() { entries.clear(); }
    size_t size() const { return entries.size(); }
    // The pixel bytes of the bitmaps held, as made and as drawn.
    size_t bytes() const;

private:
    // The members are read in bitmapcache.cpp, which cppcheck does not see
    // when it checks this header.
    struct Entry
    {
        const wxImage* picture;
        const wxObjectRefData* pixels;   // which pixels the picture held then
        wxSize area;
        double scale;
        FittedBitmap made;
    };
    size_t capacity;
    std::vector<Entry> entries;   // the oldest first
};

#endif
