#ifndef PHOTOVIEWER_SCREENBITMAPS_H
#define PHOTOVIEWER_SCREENBITMAPS_H

#include <cstddef>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/image.h>

#include "bitmaps/bitmapcache.h"

// The full-screen window's bitmaps: pictures fitted to the screen by the
// view's own fit and resampler, kept for the pictures the window may show
// next. Each is made for the screen's size and scale of the moment, and
// at most `capacity` are held.
class ScreenBitmaps
{
public:
    explicit ScreenBitmaps(size_t capacity = 3) : capacity(capacity), made(capacity) {}

    // The screen the bitmaps are for; a change drops them all.
    void setScreen(const wxSize& area, double scale);

    // The fitted bitmap of `picture`, made now if it is not held; whether
    // it was held already goes to `held`. An empty bitmap for a picture
    // that is empty or shrinks to nothing.
    const FittedBitmap& get(const wxImage* picture, bool* held = nullptr);

    // Whether `picture` has its bitmap.
    bool has(const wxImage* picture) const;

    // Keeps only the bitmaps of these pictures (null ones ignored), at most
    // `capacity` of them, the first ones first.
    void keepOnly(const std::vector<const wxImage*>& pictures);

    size_t size() const { return made.size(); }
    // The pixel bytes of the bitmaps held, as made and as drawn.
    size_t bytes() const { return made.bytes(); }

private:
    size_t capacity;
    wxSize area;
    double scale = 1;
    BitmapCache made;   // every one for `area` and `scale`
};

#endif
