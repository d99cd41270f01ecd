#ifndef PHOTOVIEWER_PREPARED_H
#define PHOTOVIEWER_PREPARED_H

#include <vector>

#include <wx/gdicmn.h>
#include <wx/image.h>

#include "bitmaps/bitmapcache.h"

// The bitmaps of the photos next to the shown one, made while the program
// is idle so that moving to one of them costs no reduction. Each is kept
// with the picture, the client size and the screen's scale it was made
// for, and used only for those. The pictures are the catalogue's, which
// outlive the view and never change.
class PreparedBitmaps
{
public:
    // The pictures to prepare from now on (null ones are left out); the
    // bitmaps of any others are dropped.
    void want(const wxImage* first, const wxImage* second);

    // A wanted picture that has no bitmap for this area and scale yet, or null.
    const wxImage* next(const wxSize& area, double scale) const;

    // Every wanted picture that has no bitmap for this area and scale yet.
    std::vector<const wxImage*> missing(const wxSize& area, double scale) const;

    // Whether `picture` is one of the wishes.
    bool wanted(const wxImage* picture) const;

    // Keeps the bitmap of a wanted picture; others are not kept.
    void store(const wxImage* picture, const wxSize& area, double scale, const FittedBitmap& made);

    // The bitmap made for exactly this picture, area and scale, or null.
    const FittedBitmap* find(const wxImage* picture, const wxSize& area, double scale) const;

    // Forgets every bitmap and every wish.
    void clear();

    size_t size() const { return made.size(); }

private:
    std::vector<const wxImage*> wishes;   // at most two
    BitmapCache made{2};                  // at most one for each wish
};

#endif
