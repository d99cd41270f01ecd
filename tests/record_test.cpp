/*
 * Builds photo records from picture files on disk and checks what comes of them: the decoded
 * pixels, or an image that is not OK together with the messages logged. A TempDir comes first in
 * each test, and the pictures are then written and read back under relative names. Where messages
 * are checked, the LogCapture is made after the files and before the record, so that what it holds
 * comes from the load. One helper supplies the record, another the noise from which large files
 * are made.
 */
#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/anidecod.h>
#include <wx/imaggif.h>
#include <wx/wfstream.h>

#include "load/loadpicture.h"
#include "load/photorecord.h"
#include "picture/handlers.h"
#include "testutil.h"

namespace {

// Only the path varies; the other fields are fixed fillers. The constructor itself loads the
// picture, and a failed load shows as an image that is not OK.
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
    // The spaces at both ends are part of the expected label: the record must not trim it.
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
        // Unequal sides, so that a decoder swapping width and height would be noticed.
        writePicture(f.name, 32, 16, wxColour(0, 0, 255), f.type);
        LogCapture log;
        const Photo p = makeRecord(f.name);
        ASSERT_TRUE(p.image.IsOk()) << f.name << "\n" << log.dump();
        EXPECT_EQ(p.image.GetSize(), wxSize(32, 16)) << f.name;
        // Success alone is not enough: a wrong handler tried first could leave an error message
        // behind a good picture.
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
        // The GIF writer takes its colours from a palette, so each frame needs one before it is
        // saved.
        givePalette(frame, c);
        frames.Add(frame);
    }
    {
        // The inner block destroys the stream, which closes the file before the record reads it.
        wxFileOutputStream out("two-frames.gif");
        ASSERT_TRUE(wxGIFHandler().SaveAnimation(frames, &out, false, 100));
    }
    const Photo p = makeRecord("two-frames.gif");
    ASSERT_TRUE(p.image.IsOk());
    const auto colourOf = [](const wxImage& im) {
        return wxColour(im.GetRed(4, 4), im.GetGreen(4, 4), im.GetBlue(4, 4));
    };
    // Were both frames the same colour after saving, the check below would pass whichever frame
    // was loaded.
    ASSERT_NE(colourOf(frames[0]), colourOf(frames[1]));
    EXPECT_EQ(colourOf(p.image), colourOf(frames[0]));
}

TEST(Record, NoFileIsReportedWithItsPath)
{
    TempDir dir;
    wxMkdir("un dossier");
    // A missing file, a folder and an empty path must all give the same message, the last with
    // nothing between its quotes.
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
    // The second case is an existing file of zero bytes: it counts as unknown content, not as a
    // missing file.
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
    // A PNG has an 8-byte signature and a 25-byte header chunk, 33 bytes in all. Keeping 40 leaves
    // enough to recognise the format but cuts the next chunk within its first 8 bytes, before any
    // pixel data.
    std::string head(40, '\0');
    ASSERT_EQ(whole.Read(&head[0], head.size()), ssize_t(head.size()));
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
    // wxImage copies can share one buffer by reference counting; different addresses with equal
    // bytes show two separate decodings.
    EXPECT_NE(a.image.GetData(), b.image.GetData());
    EXPECT_EQ(0, memcmp(a.image.GetData(), b.image.GetData(), size_t{16} * 16 * 3));
}

}

#include <random>

#include <wx/palette.h>

namespace {

// A picture of noise, whose file no format compresses much, so that the
// loader reads it in many pieces; with `colours`, made of the first colours
// of a fixed palette, as GIF needs.
wxImage noisePicture(int w, int h, bool alpha, int colours = 0)
{
    // Sixteen entries, so `colours` must not exceed 16. The reds step by 17 from 0 to 255, which
    // keeps the entries distinct; entry 15 is (255, 60, 41), its blue being 1065 modulo 256.
    unsigned char r[16], g[16], b[16];
    for (int c = 0; c < 16; ++c) {
        r[c] = static_cast<unsigned char>(c * 17);
        g[c] = static_cast<unsigned char>(255 - c * 13);
        b[c] = static_cast<unsigned char>((c * 71) % 256);
    }
    // The pixels start uninitialised; the loop below writes every one.
    wxImage image(w, h, false);
    if (alpha)
        image.SetAlpha();
    // A fixed seed gives the same picture on every run.
    std::mt19937 rng(7);
    unsigned char* rgb = image.GetData();
    for (int i = 0; i < w * h; ++i, rgb += 3) {
        if (colours) {
            const int c = static_cast<int>(rng() % colours);
            rgb[0] = r[c], rgb[1] = g[c], rgb[2] = b[c];
        } else {
            rgb[0] = static_cast<unsigned char>(rng());
            rgb[1] = static_cast<unsigned char>(rng());
            rgb[2] = static_cast<unsigned char>(rng());
        }
        if (alpha)
            image.GetAlpha()[i] = static_cast<unsigned char>(rng());
    }
    if (colours)
        image.SetPalette(wxPalette(colours, r, g, b));
    return image;
}

TEST(Record, HoldsThePixelsThatLoadFileGives)
{
    TempDir dir;
    ASSERT_TRUE(noisePicture(640, 480, false).SaveFile("noise.jpg", wxBITMAP_TYPE_JPEG));
    ASSERT_TRUE(noisePicture(640, 480, true).SaveFile("noise.png", wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(noisePicture(640, 480, false, 16).SaveFile("noise.gif", wxBITMAP_TYPE_GIF));
    // A small JPEG padded after its end to either side of the 64 KiB that
    // the loader reads first.
    ASSERT_TRUE(noisePicture(48, 32, false).SaveFile("small.jpg", wxBITMAP_TYPE_JPEG));
    std::string small(wxFile("small.jpg").Length(), '\0');
    ASSERT_EQ(wxFile("small.jpg").Read(&small[0], small.size()), ssize_t(small.size()));
    // Also keeps the unsigned subtraction below from wrapping round, and leaves at least one byte
    // of padding in the shortest file.
    ASSERT_LT(small.size(), 65535u);
    // One byte short of 64 KiB, exactly 64 KiB, and one byte over. The zeros follow the JPEG's end
    // marker, so the picture stays the same.
    for (size_t size : {65535, 65536, 65537})
        dir.write(wxString::Format("edge-%zu.jpg", size), small + std::string(size - small.size(), '\0'));

    for (const char* name : {"noise.jpg", "noise.png", "noise.gif", "edge-65535.jpg",
                             "edge-65536.jpg", "edge-65537.jpg"}) {
        ASSERT_GT(wxFile(name).Length(), 60000) << name;
        wxImage expected;
        {
            // Silences the reference load only: it must be gone before the LogCapture below
            // starts, as it turns logging off while it lives.
            wxLogNull quiet;
            ASSERT_TRUE(expected.LoadFile(name)) << name;
        }
        LogCapture log;
        const Photo p = makeRecord(name);
        ASSERT_TRUE(p.image.IsOk()) << name << "\n" << log.dump();
        EXPECT_TRUE(log.entries.empty()) << name << "\n" << log.dump();
        // Must stop the test on a mismatch, since the comparisons below take their length from
        // `expected` for both buffers.
        ASSERT_EQ(p.image.GetSize(), expected.GetSize()) << name;
        const size_t pixels = size_t(expected.GetWidth()) * expected.GetHeight();
        EXPECT_EQ(0, memcmp(p.image.GetData(), expected.GetData(), pixels * 3)) << name;
        // Stops here if only one has alpha, as GetAlpha would then give a null pointer to memcmp.
        ASSERT_EQ(p.image.HasAlpha(), expected.HasAlpha()) << name;
        if (expected.HasAlpha()) {
            EXPECT_EQ(0, memcmp(p.image.GetAlpha(), expected.GetAlpha(), pixels)) << name;
        }
    }
}

}
