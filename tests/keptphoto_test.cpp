// Which photo of a catalogue read again stands for the one shown before.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "reload/keptphoto.h"

namespace {

Catalogue named(const std::vector<const wchar_t*>& labels)
{
    Catalogue photos;
    for (const wchar_t* label : labels)
        photos.push_back(std::make_unique<Photo>(int(photos.size()), label, L"", L"", L""));
    return photos;
}

TEST(KeptPhoto, TheSameLabelNearestElseTheSamePosition)
{
    const struct
    {
        std::vector<const wchar_t*> labels;
        const wchar_t* label;
        long position;
        long kept;
    } cases[] = {
        {{L"a", L"b", L"c"}, L"b", 1, 1},              // unchanged
        {{L"new", L"a", L"b", L"c"}, L"b", 1, 2},      // one added before it
        {{L"b", L"c"}, L"b", 1, 0},                    // one taken away before it
        {{L"b", L"x", L"x", L"b"}, L"b", 2, 3},        // the nearest of two
        {{L"b", L"x", L"b"}, L"b", 1, 0},              // as near: the earlier
        {{L"a", L"renamed", L"c"}, L"b", 1, 1},        // its label gone: its position
        {{L"a", L"c"}, L"b", 5, 1},                    // fewer photos now: the last
        {{}, L"b", 1, -1},                             // nothing left
        {{L"a"}, L"", -1, -1},                         // nothing was shown
        {{L"Église", L"eglise"}, L"eglise", 0, 1},     // labels compared as written
    };
    for (const auto& c : cases)
        EXPECT_EQ(keptPhoto(named(c.labels), c.label, c.position), c.kept)
            << wxString(c.label).utf8_str() << " at " << c.position;
}

}
