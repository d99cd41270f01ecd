/*
 * Keeps fitted bitmaps for up to two wished pictures: want sets the wishes, next and missing tell
 * which of them still lack a bitmap for an area and scale, and store adds one once it is made. The
 * wish list decides what the cache may hold.
 */
#include "bitmaps/prepared.h"

#include <algorithm>
#include <iterator>

void PreparedBitmaps::want(const wxImage* first, const wxImage* second)
{
    wishes.clear();
    if (first && first->IsOk())
        wishes.push_back(first);
    // The same picture given twice becomes one wish, so missing does not list it twice.
    if (second && second->IsOk() && second != first)
        wishes.push_back(second);
    made.keepOnly(wishes);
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
                            const FittedBitmap& bitmap)
{
    // A picture that want has since dropped is refused here, so a late bitmap cannot push out a
    // wished one.
    if (wanted(picture))
        made.store(picture, area, scale, bitmap);
}

const FittedBitmap* PreparedBitmaps::find(const wxImage* picture, const wxSize& area,
                                          double scale) const
{
    return made.find(picture, area, scale);
}

void PreparedBitmaps::clear()
{
    wishes.clear();
    made.clear();
}
