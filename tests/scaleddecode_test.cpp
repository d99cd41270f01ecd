// A JPEG held at the screen's size is decoded at libjpeg's smallest scale
// still at least its held size, then reduced by the box average: the copy
// is that of the scaled decode, the size held the same as from the full
// picture, the memory asked that of the scaled decode. Other formats, and
// photos held whole, are decoded as they always were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <wx/file.h>
#include <wx/ffile.h>
#include <wx/wfstream.h>

#include "budgetfeed.h"
#include "catalogue/path.h"
#include "load/decodeclient.h"
#include "load/holding.h"
#include "load/loadpicture.h"
#include "load/readcatalogue.h"
#include "load/scaleddecode.h"
#include "picture/file.h"
#include "picture/formats/jpeg.h"
#include "picture/metadata/orientation.h"
#include "picture/reduce/reduce.h"
#include "picture/size/libraryneed.h"
#include "scaledjpeg.h"
#include "testutil.h"
#include "zoom/fullsizepicture.h"

namespace {

// A picture whose every pixel differs from its neighbours, so that a copy
// reduced or decoded another way shows in its bytes.
wxImage pattern(int w, int h, int seed)
{
    wxImage image(w, h);
    unsigned char* p = image.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) {
            p[0] = (unsigned char)(x * 5 + y * 3 + seed);
            p[1] = (unsigned char)((x ^ (y * 3)) + seed * 7);
            p[2] = (unsigned char)(y * 13 - x + seed * 11);
        }
    return image;
}

// The JPEG of `image` with an Exif segment of orientation `orientation`
// (0: none) right after its start of image.
void writeJpeg(const wxString& name, const wxImage& image, int orientation)
{
    ASSERT_TRUE(image.SaveFile(name, wxBITMAP_TYPE_JPEG));
    if (orientation == 0)
        return;
    std::string bytes;
    {
        wxFFile in(name, "rb");
        ASSERT_TRUE(in.IsOpened());
        bytes.resize(size_t(in.Length()));
        ASSERT_EQ(in.Read(bytes.data(), bytes.size()), bytes.size());
    }
    // "Exif\0\0", a little-endian TIFF header, one directory of one entry:
    // Orientation (0x112), SHORT, 1, the value.
    const unsigned char exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                  0x12, 0x01, 3, 0, 1, 0, 0, 0, (unsigned char)orientation, 0, 0, 0,
                                  0, 0, 0, 0};
    std::string segment = "\xFF\xE1";
    segment += char((sizeof exif + 2) >> 8);
    segment += char((sizeof exif + 2) & 0xFF);
    segment.append(reinterpret_cast<const char*>(exif), sizeof exif);
    bytes.insert(2, segment);
    wxFFile out(name, "wb");
    ASSERT_TRUE(out.Write(bytes.data(), bytes.size()));
}

bool samePixels(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

wxImage decoded(const wxString& name)
{
    wxImage image;
    EXPECT_EQ(loadPicture(image, name), PictureLoad::decoded) << name;
    return image;
}

DecodeNeed needOf(const wxString& name, unsigned denominator)
{
    wxFile file(name);
    PictureFile picture(file);
    return jpegScaledNeed(picture, uint64_t(picture.GetLength()), denominator);
}

// The grant a picture asks when it is to be held within `box`: its header
// read through the decoding as the load reads it, every grant refused.
uint64_t askedWithin(const wxString& name, const HoldBox& box)
{
    wxFile file(name);
    uint64_t asked = 0;
    LoadContext header(&asked);
    wxImage nothing;
    decodePictureFile(nothing, file, name, header, -1, box);
    return asked;
}

constexpr HoldBox screen{1920, 1080};

// The size asked of the decoder, in the stored picture's sides, for its
// held size after its quarter turn; none when held whole.
TEST(ScaledDecode, TheMinimumIsTheHeldSizeInTheStoredSides)
{
    const struct
    {
        std::uint32_t width, height;
        int orientation;
        HoldBox minimum;
    } cases[] = {
        {4000, 3000, 0, {1440, 1080}},
        {4000, 3000, 3, {1440, 1080}},   // a half turn keeps the sides
        {4800, 2000, 6, {1080, 450}},    // upright 2000 x 4800, held 450 x 1080
        {4800, 2000, 8, {1080, 450}},
        {2000, 4800, 5, {800, 1920}},    // upright 4800 x 2000, held 1920 x 800
        {1920, 1080, 0, {}},             // held whole
        {1080, 1920, 6, {}},
        {0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        const HoldBox got = decodeMinimum(c.width, c.height, c.orientation, screen);
        EXPECT_EQ(got.width, c.minimum.width) << c.width << "x" << c.height << " " << c.orientation;
        EXPECT_EQ(got.height, c.minimum.height) << c.width << "x" << c.height << " " << c.orientation;
    }
    EXPECT_TRUE(decodeMinimum(4000, 3000, 0, HoldBox()).empty());
}

// Pictures that need reducing: a JPEG of 4000 x 2400 (a half, 2000 x
// 1200, is still at least its held 1800 x 1080), a JPEG of 4800 x 2000
// turned a quarter by its Exif (held 450 x 1080 upright: a quarter, 1200 x
// 500), a JPEG of 2400 x 1600 no scale reaches, a PNG of 2400 x 1600; and
// one of 800 x 600 held whole.
class ScaledHold : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setHoldScreen({1280, 1024});   // the box is at least 1920 x 1080
        writeJpeg("wide.jpg", pattern(4000, 2400, 1), 0);
        writeJpeg("turned.jpg", pattern(4800, 2000, 2), 6);
        writeJpeg("near.jpg", pattern(2400, 1600, 3), 0);
        ASSERT_TRUE(pattern(2400, 1600, 4).SaveFile("near.png", wxBITMAP_TYPE_PNG));
        writeJpeg("small.jpg", pattern(800, 600, 5), 0);
    }
    void TearDown() override { setHoldScreen({}); }

    TempDir dir;
};

// Only a JPEG a scale reaches asks less than its full decoding, and then
// exactly that scale's need: what the grant admits is what the helper's
// decoder takes.
TEST_F(ScaledHold, TheGrantAskedIsTheScaledDecodesNeed)
{
    const DecodeNeed wideHalf = needOf("wide.jpg", 2), turnedQuarter = needOf("turned.jpg", 4);
    EXPECT_EQ(wideHalf.width, 2000u);
    EXPECT_EQ(wideHalf.height, 1200u);
    EXPECT_EQ(turnedQuarter.width, 1200u);
    EXPECT_EQ(turnedQuarter.height, 500u);
    const struct
    {
        const char* name;
        uint64_t within, whole;   // asked within the screen's box, and without
    } cases[] = {
        {"wide.jpg", wideHalf.bytes, needOf("wide.jpg", 1).bytes},
        {"turned.jpg", turnedQuarter.bytes, needOf("turned.jpg", 1).bytes},
        {"near.jpg", needOf("near.jpg", 1).bytes, needOf("near.jpg", 1).bytes},
        {"small.jpg", needOf("small.jpg", 1).bytes, needOf("small.jpg", 1).bytes},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(askedWithin(c.name, screen), c.within) << c.name;
        EXPECT_EQ(askedWithin(c.name, HoldBox()), c.whole) << c.name;
    }
    EXPECT_LT(wideHalf.bytes * 3, needOf("wide.jpg", 1).bytes);
    const uint64_t png = askedWithin("near.png", HoldBox());
    EXPECT_GT(png, uint64_t(2400) * 1600 * 3);
    EXPECT_EQ(askedWithin("near.png", screen), png);
}

// A catalogue that fits only at the screen's size: each JPEG a scale
// reaches holds the box average of its scaled decode, at the size its full
// picture would be held at, with its full size upright on the record; the
// others are the box average of the full picture, or whole; the same on
// one thread and on eight; at 1:1, the file decoded whole.
TEST_F(ScaledHold, AReducedJpegIsTheBoxAverageOfItsScaledDecode)
{
    const std::vector<std::string> images{"wide.jpg", "turned.jpg", "near.jpg", "near.png", "small.jpg"};
    std::string xml = "<?xml version=\"1.0\"?><photos>";
    for (size_t i = 0; i < images.size(); ++i)
        xml += "<photo><nom>photo " + std::to_string(i) + "</nom><img>" + images[i] + "</img></photo>";
    dir.write("photos.xml", xml + "</photos>");

    const wxImage wide = reducedCopy(scaledDecode("wide.jpg", 1800, 1080, 0), 1800, 1080, 1);
    const wxImage turned = reducedCopy(scaledDecode("turned.jpg", 1080, 450, 6), 450, 1080, 1);
    const wxImage nearJpeg = reducedCopy(decoded("near.jpg"), 1620, 1080, 1);
    const wxImage nearPng = reducedCopy(decoded("near.png"), 1620, 1080, 1);
    const wxImage small = decoded("small.jpg");
    // The scaled decode's copy is not the full picture's: the test would
    // see a load that decoded them whole.
    const wxImage wideWhole = decoded("wide.jpg");
    ASSERT_FALSE(samePixels(wide, reducedCopy(wideWhole, 1800, 1080, 1)));
    wxImage turnedWhole = decoded("turned.jpg");
    ASSERT_EQ(turnedWhole.GetSize(), wxSize(2000, 4800));
    ASSERT_FALSE(samePixels(turned, reducedCopy(turnedWhole, 450, 1080, 1)));
    turnedWhole.Destroy();

    // Room for every copy as the plan counts it and the largest full
    // decoding beside them, far from room for the first photo whole.
    uint64_t kept = 0, largest = 0;
    for (const std::string& name : images) {
        wxFile file(name);
        PictureFile picture(file);
        const DecodeNeed n = decodeNeed(wxImage::FindHandler(name.substr(name.size() - 3) == "png"
                                                                 ? wxBITMAP_TYPE_PNG
                                                                 : wxBITMAP_TYPE_JPEG),
                                        picture, uint64_t(picture.GetLength()));
        kept += keptBytes(SizedPicture{n.width, n.height, n.bytes}, holdScreen());
        largest = std::max(largest, n.bytes);
    }
    const uint64_t room = kept + largest + (uint64_t{2} << 20);
    const struct
    {
        const wxImage* want;
        wxSize full;
    } expected[] = {
        {&wide, {4000, 2400}}, {&turned, {2000, 4800}}, {&nearJpeg, {2400, 1600}},
        {&nearPng, {2400, 1600}}, {&small, wxSize()},
    };
    for (const char* threads : {"1", "8"}) {
        const ThreadCount count(threads);
        const BudgetFeed feed(roomOf(room));
        LogCapture log;
        Catalogue catalogue;
        ASSERT_TRUE(readCatalogue("photos.xml", catalogue));
        ASSERT_EQ(catalogue.size(), images.size());
        for (size_t i = 0; i < images.size(); ++i) {
            EXPECT_TRUE(samePixels(catalogue[i]->image, *expected[i].want)) << threads << " " << images[i];
            EXPECT_EQ(catalogue[i]->fullSize, expected[i].full) << threads << " " << images[i];
        }
        // At 1:1 the file's own pixels, decoded whole again.
        FullSizePicture pixels;
        wxString note;
        EXPECT_TRUE(samePixels(pixels.pixels(*catalogue[0], wxSize(4000, 2400), &note), wideWhole)) << threads;
        EXPECT_TRUE(note.empty()) << note;
        EXPECT_TRUE(log.has(wxLOG_Message, L"4 photos sur 5 sont gardées à la taille de l'écran, "
                                           L"faute de mémoire pour leur taille réelle"))
            << log.dump();
    }
}

// A photo held whole is decoded at full size, to the byte, whatever box
// the load was told; so is a picture the box does not reduce.
TEST_F(ScaledHold, APhotoHeldWholeIsItsFullDecode)
{
    for (const char* name : {"wide.jpg", "turned.jpg"}) {
        const wxImage whole = decoded(name);
        for (const HoldBox& box : {HoldBox(), HoldBox{8000, 8000}}) {
            wxImage image;
            PictureHold hold{box, wxSize()};
            ASSERT_EQ(loadPicture(image, name, foreignFoldersOf({name}), nullptr, &hold), PictureLoad::decoded);
            EXPECT_TRUE(samePixels(image, whole)) << name;
            EXPECT_EQ(hold.full, wxSize()) << name;
        }
    }
}

}
