// A catalogue larger than the memory it is given: held whole while it
// fits, partly at the screen's size when it does not, left out only when
// even that does not fit; and a photo held reduced seen at 1:1 from its
// file.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <utime.h>

#include <wx/file.h>
#include <wx/filefn.h>

#include "budgetfeed.h"
#include "zoom/fullsizepicture.h"
#include "load/decodeclient.h"
#include "load/holding.h"
#include "load/loadpicture.h"
#include "load/readcatalogue.h"
#include "actions/phototools.h"
#include "picture/file.h"
#include "picture/metadata/orientation.h"
#include "picture/reduce/reduce.h"
#include "scaledjpeg.h"
#include "testutil.h"
#include "viewfixture.h"

namespace {

std::string catalogueOf(const std::vector<std::string>& images)
{
    std::string xml = "<?xml version=\"1.0\"?><photos>";
    for (size_t i = 0; i < images.size(); ++i)
        xml += "<photo><nom>photo " + std::to_string(i) + "</nom><img>" + images[i] + "</img></photo>";
    return xml + "</photos>";
}

// A JPEG whose every pixel differs from its neighbours, so that a copy
// reduced or decoded another way shows in its bytes.
void writePattern(const wxString& name, int w, int h, int seed)
{
    wxImage image(w, h);
    unsigned char* p = image.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) {
            p[0] = (unsigned char)(x * 7 + y * 3 + seed);
            p[1] = (unsigned char)((x ^ y) + seed * 5);
            p[2] = (unsigned char)(y * 11 - x + seed * 13);
        }
    ASSERT_TRUE(image.SaveFile(name, wxBITMAP_TYPE_JPEG));
}

wxImage decoded(const wxString& name)
{
    wxImage image;
    EXPECT_EQ(loadPicture(image, name), PictureLoad::decoded) << name;
    return image;
}

bool samePixels(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

uint64_t needOf(const wxString& name)
{
    wxFile file(name);
    PictureFile picture(file);
    return decodeNeed(wxImage::FindHandler(wxBITMAP_TYPE_JPEG), picture, uint64_t(picture.GetLength())).bytes;
}

// Two photos of 2400 x 1600 (held 1620 x 1080 within the screen's box) and
// one of 800 x 600, which is never reduced.
class Held : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setHoldScreen({1280, 1024});   // the box is at least 1920 x 1080
        writePattern("a.jpg", 2400, 1600, 1);
        writePattern("b.jpg", 2400, 1600, 2);
        writePattern("small.jpg", 800, 600, 3);
        need = needOf("a.jpg");
        full = uint64_t(2400) * 1600 * 3;
        held = uint64_t(1620) * 1080 * 3;
    }
    void TearDown() override { setHoldScreen({}); }

    TempDir dir;
    uint64_t need = 0, full = 0, held = 0;
    const std::vector<std::string> images{"a.jpg", "b.jpg", "small.jpg", "a.jpg", "b.jpg"};
};

TEST_F(Held, ACatalogueThatFitsIsHeldAsItAlwaysWas)
{
    dir.write("photos.xml", catalogueOf(images));
    for (const char* threads : {"1", "8"}) {
        const ThreadCount count(threads);
        const BudgetFeed feed(roomOf(4 * full + uint64_t(800) * 600 * 3 + need));
        LogCapture log;
        Catalogue catalogue;
        ASSERT_TRUE(readCatalogue("photos.xml", catalogue));
        ASSERT_EQ(catalogue.size(), images.size());
        for (size_t i = 0; i < images.size(); ++i) {
            EXPECT_TRUE(samePixels(catalogue[i]->image, decoded(images[i]))) << threads << " " << i;
            EXPECT_EQ(catalogue[i]->fullSize, wxSize()) << i;
        }
        EXPECT_TRUE(log.entries.empty()) << log.dump();
    }
}

// Room for the first photo whole and every later one at the screen's size,
// with a picture's decoding beside them: the first whole, the small one
// whole, the others reduced by the box average of their full pictures,
// one report; the same photos and bytes on one thread and on eight.
TEST_F(Held, ACatalogueThatDoesNotFitIsHeldWholeInFrontAndAtTheScreensSizeBehind)
{
    dir.write("photos.xml", catalogueOf(images));
    const uint64_t small = uint64_t(800) * 600 * 3;
    const uint64_t room = full + small + 3 * held + need + (full - held) / 2;
    const wxImage wholeA = decoded("a.jpg"), wholeB = decoded("b.jpg");
    const wxImage reducedA = reducedCopy(wholeA, 1620, 1080, 1), reducedB = reducedCopy(wholeB, 1620, 1080, 1);
    ASSERT_TRUE(samePixels(reducedA, wholeA.Scale(1620, 1080, wxIMAGE_QUALITY_HIGH)));
    for (const char* threads : {"1", "8"}) {
        const ThreadCount count(threads);
        const BudgetFeed feed(roomOf(room));
        LogCapture log;
        Catalogue catalogue;
        ASSERT_TRUE(readCatalogue("photos.xml", catalogue));
        ASSERT_EQ(catalogue.size(), images.size());
        EXPECT_TRUE(samePixels(catalogue[0]->image, wholeA)) << threads;
        EXPECT_EQ(catalogue[0]->fullSize, wxSize());
        EXPECT_TRUE(samePixels(catalogue[2]->image, decoded("small.jpg"))) << threads;
        EXPECT_EQ(catalogue[2]->fullSize, wxSize());
        for (size_t i : {1, 3, 4}) {
            EXPECT_TRUE(samePixels(catalogue[i]->image, images[i] == "a.jpg" ? reducedA : reducedB))
                << threads << " " << i;
            EXPECT_EQ(catalogue[i]->fullSize, wxSize(2400, 1600)) << i;
        }
        ASSERT_EQ(log.entries.size(), 1u) << log.dump();
        EXPECT_TRUE(log.has(wxLOG_Message, L"3 photos sur 5 sont gardées à la taille de l'écran, "
                                           L"faute de mémoire pour leur taille réelle"))
            << log.dump();
    }
}

// The reports' texts, by count: one photo, and the photos left out when
// not even the copies fit (today's report alone).
TEST_F(Held, TheReportsSayHowManyAreHeldReducedAndHowManyLeftOut)
{
    const struct
    {
        std::vector<std::string> images;
        uint64_t room;
        std::vector<wxString> want;
    } cases[] = {
        {{"a.jpg", "b.jpg"}, full + held + need, {L"1 photo sur 2 est gardée à la taille de l'écran, faute de mémoire pour sa taille réelle"}},
        {{"small.jpg", "a.jpg", "b.jpg"}, need / 2,
         {L"Mémoire insuffisante : 2 photos sur 3 n'ont pas été chargées."}},
    };
    for (const auto& c : cases) {
        dir.write("photos.xml", catalogueOf(c.images));
        const BudgetFeed feed(roomOf(c.room));
        LogCapture log;
        Catalogue catalogue;
        ASSERT_TRUE(readCatalogue("photos.xml", catalogue));
        std::vector<wxString> got;
        for (const auto& e : log.entries)
            got.push_back(e.text);
        EXPECT_EQ(got, c.want) << log.dump();
    }
}

// The room the plan reads, before any picture is decoded, is not all there when
// the pictures are decoded, on the workers: another program has taken half
// a photo and its copy meanwhile, and what is left is the room less what
// this process's heap holds, the pictures decoded here (HeldTests.InProcess).
// Planned, the first two photos are held whole and the last one's decoding
// would then find no room, though its copy would fit: the second photo's
// whole hold is given up at its turn instead, and every photo is shown,
// the same ones reduced on one thread and on eight.
TEST_F(Held, APhotoWhoseWholeRoomIsGoneAtItsTurnIsHeldAtTheScreensSizeAndNoneIsLeftOut)
{
    if (!decodingInProcess())
        GTEST_SKIP() << "the pictures are decoded in the helpers";
    writePattern("c.jpg", 3200, 2400, 5);
    const uint64_t bigNeed = needOf("c.jpg"), bigFull = uint64_t(3200) * 2400 * 3,
                   bigHeld = uint64_t(1440) * 1080 * 3;
    dir.write("photos.xml", catalogueOf(std::vector<std::string>(6, "c.jpg")));
    // The photo given up whole is reduced from its whole decode; those the
    // plan holds reduced from libjpeg's half scale (1600 x 1200).
    const wxImage whole = decoded("c.jpg"), reduced = reducedCopy(whole, 1440, 1080, 1),
                  planned = reducedCopy(scaledDecode("c.jpg", 1440, 1080, 0), 1440, 1080, 1);
    // Room for two whole and four copies, and a copy's worth to spare.
    const uint64_t room = 2 * bigFull + 5 * bigHeld + bigNeed, elsewhere = (bigFull + bigHeld) / 2;
    for (const char* threads : {"1", "8"}) {
        const ThreadCount count(threads);
        // The catalogue's own reading asks the room first, then the plan;
        // every later reading is a decoding's, after the other program took
        // its part.
        std::atomic<int> readings{0};
        const uint64_t before = heapInUse();
        const MemoryBudget::Source previous = MemoryBudget::process().setSource([&] {
            const uint64_t now = heapInUse(), held = now > before ? now - before : 0;
            const uint64_t left = readings.fetch_add(1) < 2 ? room : room - elsewhere;
            return roomOf(left > held ? left - held : 0);
        });
        LogCapture log;
        Catalogue catalogue;
        const bool read = readCatalogue("photos.xml", catalogue);
        MemoryBudget::process().setSource(previous);
        ASSERT_TRUE(read);
        ASSERT_EQ(catalogue.size(), 6u);
        EXPECT_TRUE(samePixels(catalogue[0]->image, whole)) << threads;
        EXPECT_EQ(catalogue[0]->fullSize, wxSize());
        for (size_t i = 1; i < catalogue.size(); ++i) {
            EXPECT_TRUE(samePixels(catalogue[i]->image, i == 1 ? reduced : planned)) << threads << " " << i;
            EXPECT_EQ(catalogue[i]->fullSize, wxSize(3200, 2400)) << i;
        }
        std::vector<wxString> said;
        for (const auto& e : log.entries)
            said.push_back(e.text);
        EXPECT_EQ(said, std::vector<wxString>{L"5 photos sur 6 sont gardées à la taille de l'écran, "
                                              L"faute de mémoire pour leur taille réelle"})
            << threads << ": " << log.dump();
    }
}

// 1:1 and beyond on a photo held reduced: its file's own pixels, turned as
// the photo was; within the copy, the copy; the copy with the note once
// the file is changed or gone.
TEST_F(Held, APhotoHeldReducedShowsItsFilesOwnPixelsAtOneToOne)
{
    dir.write("photos.xml", catalogueOf({"a.jpg", "b.jpg"}));
    Catalogue catalogue;
    {
        const BudgetFeed feed(roomOf(full + held + need));
        const LogCapture log;
        ASSERT_TRUE(readCatalogue("photos.xml", catalogue));
    }
    Photo& photo = *catalogue[1];
    ASSERT_EQ(photo.fullSize, wxSize(2400, 1600));
    EXPECT_EQ(ownSize(photo), wxSize(2400, 1600));
    EXPECT_EQ(ownSize(*catalogue[0]), wxSize(2400, 1600));
    const wxImage file = decoded("b.jpg");
    {
        FullSizePicture pixels;
        wxString note;
        EXPECT_EQ(&pixels.pixels(photo, wxSize(1620, 1080), &note), &photo.image);
        EXPECT_TRUE(samePixels(pixels.pixels(photo, wxSize(2400, 1600), &note), file));
        EXPECT_TRUE(samePixels(pixels.pixels(photo, wxSize(4800, 3200), &note), file));
        EXPECT_TRUE(note.empty());
        // A photo held whole is its own picture at any zoom.
        EXPECT_EQ(&pixels.pixels(*catalogue[0], wxSize(4800, 3200), &note), &catalogue[0]->image);
    }
    ASSERT_TRUE(turnPicture(photo, true));
    EXPECT_EQ(ownSize(photo), wxSize(1600, 2400));
    {
        FullSizePicture pixels;
        wxImage turned = file.Copy();
        applyOrientation(turned, 6);
        EXPECT_TRUE(samePixels(pixels.pixels(photo, wxSize(1600, 2400)), turned));
    }
    // Changed since the load: a minute later.
    utimbuf later{photo.fileTime + 60, photo.fileTime + 60};
    ASSERT_EQ(utime("b.jpg", &later), 0);
    for (int gone = 0; gone < 2; ++gone) {
        FullSizePicture pixels;
        wxString note;
        EXPECT_EQ(&pixels.pixels(photo, wxSize(1600, 2400), &note), &photo.image) << gone;
        EXPECT_EQ(note, fullSizeLostNote) << gone;
        if (gone == 0) {
            ASSERT_TRUE(wxRemoveFile("b.jpg"));
        }
    }
}

}

namespace {

// The view zooms a photo held reduced in its own size: the steps reach 1:1
// of the file's picture, not of the copy, and say nothing more while the
// file stands in; once it is gone, the zoom's text carries the note.
using HeldView = OnScreenView;

TEST_F(HeldView, ZoomsInThePhotosOwnSizeAndNotesAFileGone)
{
    TempDir dir;
    writePattern("c.jpg", 2400, 1600, 4);
    Photo photo(0, "c", "", "", "");
    photo.path = "c.jpg";
    ASSERT_EQ(loadPicture(photo.image, photo.path), PictureLoad::decoded);
    PictureHold hold{HoldBox{600, 400}, wxSize()};
    ASSERT_TRUE(holdWithin(photo.image, hold));
    ASSERT_EQ(photo.image.GetSize(), wxSize(600, 400));
    ASSERT_TRUE(recordHold(photo, hold.full));
    std::vector<wxString> said;
    view->onZoom = [&said](const wxString& text) { said.push_back(text); };
    for (int gone = 0; gone < 2; ++gone) {
        said.clear();
        view->setImage(&photo.image, &photo);
        for (int i = 0; i < 40 && !(view->zoomed() && view->zoomPlace().zoom >= 1); ++i)
            view->zoomStep(1);
        ASSERT_TRUE(view->zoomed());
        EXPECT_EQ(view->zoomPlace().zoom, 1) << gone;
        EXPECT_EQ(view->zoomPlace().zoomed, wxSize(2400, 1600)) << gone;
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back().Find(fullSizeLostNote) != wxNOT_FOUND, gone == 1) << said.back();
        EXPECT_TRUE(said.back().StartsWith(L"Zoom : 100\u00a0%")) << said.back();
        view->zoomToFit();
        ASSERT_TRUE(wxRemoveFile("c.jpg"));
        if (gone == 0)
            writePattern("c.jpg", 10, 10, 0);   // then another file of that name
        else
            break;
    }
}

}
