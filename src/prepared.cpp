/*
 * Holds up to two wished-for pictures and the bitmaps made for them, without making a bitmap
 * itself. want() sets the wishes, next() and missing() report which of them find() has nothing
 * for, and store() takes the finished bitmap. Entries are tied to the wishes, so want() and
 * store() both consult wanted() before anything is kept.
 */
#include "prepared.h"

#include <algorithm>
#include <iterator>

void PreparedBitmaps::want(const wxImage* first, const wxImage* second)
{
    wishes.clear();
    if (first && first->IsOk())
        wishes.push_back(first);
    if (second && second->IsOk() && second != first)
        wishes.push_back(second);
    // The new wishes must be in place by now, since wanted() reads them; a picture wished for
    // again keeps its bitmap.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [this](const Entry& e) { return !wanted(e.picture); }),
                  entries.end());
}

bool PreparedBitmaps::wanted(const wxImage* picture) const
{
    return std::find(wishes.begin(), wishes.end(), picture) != wishes.end();
}

const wxImage* PreparedBitmaps::next(const wxSize& area, double scale) const
{
    const auto absent = std::find_if(wishes.begin(), wishes.end(), [&](const wxImage* picture) {
        return !find(picture, area, scale);
    });
    return absent == wishes.end() ? nullptr : *absent;
}

std::vector<const wxImage*> PreparedBitmaps::missing(const wxSize& area, double scale) const
{
    std::vector<const wxImage*> out;
    std::copy_if(wishes.begin(), wishes.end(), std::back_inserter(out),
                 [&](const wxImage* picture) { return !find(picture, area, scale); });
    return out;
}

void PreparedBitmaps::store(const wxImage* picture, const wxSize& area, double scale,
                            const FittedBitmap& made)
{
    if (!wanted(picture))
        return;
    // One bitmap per picture: the one for the latest area replaces the other.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [picture](const Entry& e) { return e.picture == picture; }),
                  entries.end());
    // The pixel data's address is kept beside the picture's, so find() passes over the entry once
    // the picture holds other data.
    entries.push_back({picture, picture->GetRefData(), area, scale, made});
}

const FittedBitmap* PreparedBitmaps::find(const wxImage* picture, const wxSize& area,
                                          double scale) const
{
    const auto made = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
        return e.picture == picture && e.pixels == picture->GetRefData() && e.area == area &&
               e.scale == scale;
    });
    // This points into the vector, so it is good just until the next want(), store() or clear().
    return made == entries.end() ? nullptr : &made->made;
}

void PreparedBitmaps::clear()
{
    wishes.clear();
    entries.clear();
}
