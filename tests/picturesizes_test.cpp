// The header pass before a load: every picture's size from its header, and
// the load's stop heard on the way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/image.h>

#include "catalogue/path.h"
#include "load/picturesizes.h"
#include "testutil.h"

namespace {

// Three photos of different sizes; the pass read whole, then stopped at
// its first question, then after one picture: the pictures after the stop
// are left unsized, on one thread and on eight.
TEST(PictureSizes, TheLoadsStopEndsTheHeaderPass)
{
    TempDir dir;
    const std::vector<wxString> imgs{"a.jpg", "b.png", "c.jpg"};
    const wxSize sizes[] = {{64, 48}, {30, 20}, {17, 90}};
    for (size_t i = 0; i < imgs.size(); ++i)
        ASSERT_TRUE(wxImage(sizes[i]).SaveFile(imgs[i], i == 1 ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG));
    const ForeignFolders foreign = foreignFoldersOf(imgs);

    const std::vector<SizedPicture> whole = readPictureSizes(imgs, foreign, 1);
    ASSERT_EQ(whole.size(), imgs.size());
    for (size_t i = 0; i < imgs.size(); ++i) {
        EXPECT_EQ(whole[i].width, std::uint32_t(sizes[i].x)) << i;
        EXPECT_EQ(whole[i].height, std::uint32_t(sizes[i].y)) << i;
        EXPECT_GT(whole[i].need, 0u) << i;
    }

    const struct
    {
        std::size_t threads;
        int yes;   // how many questions are answered "go on"
        std::size_t unsizedFrom;   // every picture from this one is left unsized
    } cases[] = {{1, 0, 0}, {8, 0, 0}, {1, 1, 1}};
    for (const auto& c : cases) {
        int asked = 0;
        const std::vector<SizedPicture> got =
            readPictureSizes(imgs, foreign, c.threads, [&asked, &c] { return asked++ < c.yes; });
        ASSERT_EQ(got.size(), imgs.size());
        for (size_t i = c.unsizedFrom; i < imgs.size(); ++i)
            EXPECT_EQ(got[i].width, 0u) << c.threads << " " << c.yes << " " << i;
        EXPECT_GE(asked, 1);
    }
}

}
