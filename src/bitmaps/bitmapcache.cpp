/*
 * Keeps finished bitmaps in a vector in the order they were stored, one for each picture. store()
 * replaces the picture's earlier entry and makes room by dropping the front one, while find()
 * leaves the order alone, so being shown again does not make an entry last longer. What find() and
 * store() return points into the vector and holds only until the next store(), keepOnly() or
 * clear().
 */
#include "bitmaps/bitmapcache.h"

#include <algorithm>
#include <numeric>

const FittedBitmap* BitmapCache::find(const wxImage* picture, const wxSize& area,
                                      double scale) const
{
    const auto made = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
        return e.picture == picture && e.pixels == picture->GetRefData() && e.area == area &&
               e.scale == scale;
    });
    return made == entries.end() ? nullptr : &made->made;
}

const FittedBitmap& BitmapCache::store(const wxImage* picture, const wxSize& area, double scale,
                                       const FittedBitmap& made)
{
    // One bitmap per picture: the one for the latest area replaces the other.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [picture](const Entry& e) { return e.picture == picture; }),
                  entries.end());
    // Room first, so that never more than `capacity` are held at once.
    if (entries.size() >= capacity && !entries.empty())
        entries.erase(entries.begin());
    // Even with a capacity of 0 the new entry is added, so there is always one to return a
    // reference to.
    entries.push_back({picture, picture->GetRefData(), area, scale, made});
    return entries.back().made;
}

void BitmapCache::keepOnly(const std::vector<const wxImage*>& pictures)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&pictures](const Entry& e) {
                                     return std::find(pictures.begin(), pictures.end(),
                                                      e.picture) == pictures.end();
                                 }),
                  entries.end());
}

size_t BitmapCache::bytes() const
{
    // Each pixel as made (three bytes) and as drawn (four).
    return std::accumulate(entries.begin(), entries.end(), size_t(0),
                           [](size_t total, const Entry& e) {
                               const wxBitmap& b = e.made.bitmap;
                               // The cast comes first so that the product is not computed in int.
                               // A bitmap of 1000 by 500 counts 3,500,000 bytes.
                               return b.IsOk() ? total + size_t(b.GetWidth()) * b.GetHeight() * 7
                                               : total;
                           });
}
