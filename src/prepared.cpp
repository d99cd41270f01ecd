#include "prepared.h"

#include <algorithm>

void PreparedBitmaps::want(const wxImage* first, const wxImage* second)
{
    wishes.clear();
    for (const wxImage* picture : {first, second})
        if (picture && picture->IsOk() && !wanted(picture))
            wishes.push_back(picture);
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
    for (const wxImage* picture : wishes)
        if (!find(picture, area, scale))
            return picture;
    return nullptr;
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
    entries.push_back({picture, picture->GetRefData(), area, scale, made});
}

const FittedBitmap* PreparedBitmaps::find(const wxImage* picture, const wxSize& area,
                                          double scale) const
{
    for (const Entry& e : entries)
        if (e.picture == picture && e.pixels == picture->GetRefData() && e.area == area &&
            e.scale == scale)
            return &e.made;
    return nullptr;
}

void PreparedBitmaps::clear()
{
    wishes.clear();
    entries.clear();
}
