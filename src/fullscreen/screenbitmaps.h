#ifndef PHOTOVIEWER_SCREENBITMAPS_H
#define PHOTOVIEWER_SCREENBITMAPS_H

#include <cstddef>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/image.h>

#include "prepared.h"

// The full-screen window's bitmaps: pictures fitted to the screen by the
// view's own fit and resampler, kept for the pictures the window may show
// next. Each is made for the screen's size and scale of the moment, and
// at most `capacity` are held.
class ScreenBitmaps
{
public:
    explicit ScreenBitmaps(size_t capacity = 3) : capacity(capacity) {}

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

    size_t size() const { return entries.size(); }
    // The pixel bytes of the bitmaps held, as made and as drawn.
    size_t bytes() const;

private:
    // The members are read in screenbitmaps.cpp, which cppcheck does not
    // see when it checks this header.
    struct Entry
    {
        const wxImage* picture;
        const wxObjectRefData* pixels;   // which pixels the picture held then
        FittedBitmap made;
    };

    size_t capacity;
    wxSize area;
    double scale = 1;
    std::vector<Entry> entries;
};

#endif
