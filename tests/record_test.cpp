#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/anidecod.h>
#include <wx/imaggif.h>
#include <wx/wfstream.h>

#include "photorecord.h"
#include "testutil.h"

namespace {

Photo makeRecord(const wxString& img)
{
    return Photo(0, "nom", img, "lieu", "date", "theme");
}

TEST(Record, KeepsItsTextsAndDecodesThePicture)
{
    TempDir dir;
    writePicture("red.png", 40, 30, *wxRED);
    const Photo p(7, L"  Été à Nice  ", "red.png", "Nice", "14 juillet", "Mer");
    EXPECT_EQ(p.id, 7);
    EXPECT_EQ(p.getLabel(), wxString(L"  Été à Nice  "));
    EXPECT_EQ(p.lieu, "Nice");
    EXPECT_EQ(p.date, "14 juillet");
    EXPECT_EQ(p.theme, "Mer");
    ASSERT_TRUE(p.image.IsOk());
    EXPECT_EQ(p.image.GetSize(), wxSize(40, 30));
}

TEST(Record, TheContentDecidesTheFormatNotTheName)
{
    TempDir dir;
    const struct
    {
        const char* name;
        wxBitmapType type;
    } files[] = {
        {"png-named.jpg", wxBITMAP_TYPE_PNG}, {"jpeg-named.png", wxBITMAP_TYPE_JPEG},
        {"plain.bmp", wxBITMAP_TYPE_BMP},     {"no-extension", wxBITMAP_TYPE_GIF},
        {"plain.tif", wxBITMAP_TYPE_TIFF},    {"plain.pnm", wxBITMAP_TYPE_PNM},
        {"plain.pcx", wxBITMAP_TYPE_PCX},     {"plain.xpm", wxBITMAP_TYPE_XPM},
        {"plain.ico", wxBITMAP_TYPE_ICO},     {"plain.tga", wxBITMAP_TYPE_TGA},
    };
    for (const auto& f : files) {
        writePicture(f.name, 32, 16, wxColour(0, 0, 255), f.type);
        LogCapture log;
        const Photo p = makeRecord(f.name);
        ASSERT_TRUE(p.image.IsOk()) << f.name << "\n" << log.dump();
        EXPECT_EQ(p.image.GetSize(), wxSize(32, 16)) << f.name;
        EXPECT_TRUE(log.entries.empty()) << f.name << "\n" << log.dump();
    }
}

TEST(Record, AnAnimatedGifGivesItsFirstFrame)
{
    TempDir dir;
    wxImageArray frames;
    for (const wxColour& c : {wxColour(255, 0, 0), wxColour(0, 255, 0)}) {
        wxImage frame(8, 8);
        frame.SetRGB(wxRect(0, 0, 8, 8), c.Red(), c.Green(), c.Blue());
        givePalette(frame, c);
        frames.Add(frame);
    }
    {
        wxFileOutputStream out("two-frames.gif");
        ASSERT_TRUE(wxGIFHandler().SaveAnimation(frames, &out, false, 100));
    }
    const Photo p = makeRecord("two-frames.gif");
    ASSERT_TRUE(p.image.IsOk());
    const auto colourOf = [](const wxImage& im) {
        return wxColour(im.GetRed(4, 4), im.GetGreen(4, 4), im.GetBlue(4, 4));
    };
    ASSERT_NE(colourOf(frames[0]), colourOf(frames[1]));
    EXPECT_EQ(colourOf(p.image), colourOf(frames[0]));
}

TEST(Record, NoFileIsReportedWithItsPath)
{
    TempDir dir;
    wxMkdir("un dossier");
    for (const wxString& path : {wxString("absent.png"), wxString("un dossier"), wxString()}) {
        LogCapture log;
        const Photo p = makeRecord(path);
        EXPECT_FALSE(p.image.IsOk()) << path;
        ASSERT_EQ(log.entries.size(), 1u) << log.dump();
        EXPECT_TRUE(log.has(wxLOG_Error,
                            "Can't load image from file '" + path + "': file does not exist."))
            << log.dump();
    }
}

TEST(Record, ContentNoHandlerKnowsIsAWarning)
{
    TempDir dir;
    for (const std::string& bytes : {std::string("ceci n'est pas une image\n"), std::string()}) {
        dir.write("texte.png", bytes);
        LogCapture log;
        const Photo p = makeRecord("texte.png");
        EXPECT_FALSE(p.image.IsOk());
        ASSERT_EQ(log.entries.size(), 1u) << log.dump();
        EXPECT_TRUE(log.has(wxLOG_Warning, "No handler found for image type.")) << log.dump();
    }
}

TEST(Record, TheFirstHandlerThatKnowsTheContentDecides)
{
    // A truncated PNG: the PNG decoder fails, and no other decoder gets a
    // second try at the file.
    TempDir dir;
    writePicture("whole.png", 64, 64, *wxRED);
    wxFile whole("whole.png");
    std::string head(40, '\0');
    whole.Read(&head[0], head.size());
    dir.write("broken.png", head);
    LogCapture log;
    const Photo p = makeRecord("broken.png");
    EXPECT_FALSE(p.image.IsOk());
    EXPECT_FALSE(log.has(wxLOG_Warning, "No handler found for image type.")) << log.dump();
    EXPECT_FALSE(log.entries.empty());
}

TEST(Record, EachRecordHoldsItsOwnPixels)
{
    TempDir dir;
    writePicture("shared.png", 16, 16, *wxGREEN);
    const Photo a = makeRecord("shared.png");
    const Photo b = makeRecord("shared.png");
    ASSERT_TRUE(a.image.IsOk() && b.image.IsOk());
    EXPECT_NE(a.image.GetData(), b.image.GetData());
    EXPECT_EQ(0, memcmp(a.image.GetData(), b.image.GetData(), 16 * 16 * 3));
}

}
