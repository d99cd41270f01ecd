// The framework's readers behind their checks: sound files give exactly the
// framework's picture, damaged ones that made them read past their buffers,
// divide by zero or fail an assertion give a report and no crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/imagbmp.h>
#include <wx/imagpnm.h>
#include <wx/imagtga.h>
#include <wx/imagxpm.h>
#include <wx/file.h>
#include <wx/wfstream.h>

#include "load/loadpicture.h"
#include "load/photorecord.h"
#include "picture/finish.h"
#include "picture/handlers.h"
#include "picture/size/libraryneed.h"
#include "picture/size/sized.h"
#include "testutil.h"

namespace {

wxImage frameworkDecode(wxImageHandler& handler, const wxString& path)
{
    wxImage image;
    wxFileInputStream in(path);
    wxLogNull quiet;
    if (!handler.LoadFile(&image, in, false, -1))
        image.Destroy();
    // Then finished as the viewer finishes every picture it decodes (masks
    // made transparent, PNM corrections), so that only the readers are
    // compared.
    wxFile file(path);
    if (image.IsOk() && file.IsOpened())
        finishPicture(image, file.fd(), handler.GetType());
    return image;
}

void expectSame(const wxImage& ours, const wxImage& theirs, const std::string& what)
{
    ASSERT_TRUE(theirs.IsOk()) << what << ": the framework does not read it";
    ASSERT_TRUE(ours.IsOk()) << what;
    ASSERT_EQ(ours.GetSize(), theirs.GetSize()) << what;
    const size_t n = size_t(ours.GetWidth()) * size_t(ours.GetHeight());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ours.GetData()), 3 * n),
              std::string(reinterpret_cast<const char*>(theirs.GetData()), 3 * n))
        << what << ": pixels differ";
    ASSERT_EQ(ours.HasAlpha(), theirs.HasAlpha()) << what;
    if (ours.HasAlpha()) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ours.GetAlpha()), n),
                  std::string(reinterpret_cast<const char*>(theirs.GetAlpha()), n))
            << what << ": alpha differs";
    }
    ASSERT_EQ(ours.HasMask(), theirs.HasMask()) << what;
    if (ours.HasMask()) {
        EXPECT_EQ(wxColour(ours.GetMaskRed(), ours.GetMaskGreen(), ours.GetMaskBlue()),
                  wxColour(theirs.GetMaskRed(), theirs.GetMaskGreen(), theirs.GetMaskBlue()))
            << what;
    }
}

TEST(Guards, SoundFilesGiveTheFrameworksPicture)
{
    TempDir dir;
    wxBMPHandler bmp;
    wxICOHandler ico;
    wxCURHandler cur;
    wxTGAHandler tga;
    wxPNMHandler pnm;
    wxXPMHandler xpm;
    wxANIHandler ani;
    const struct
    {
        const char* convert;   // ImageMagick's arguments, the output last
        wxImageHandler* framework;
        bool opaqueAlpha = false;   // the viewer gives it an alpha channel, all opaque
    } cases[] = {
        {"rose: -resize 33x17! a.bmp", &bmp},
        {"rose: -resize 33x17! -colors 16 -compress RLE BMP3:b.bmp", &bmp},
        // The framework ignores this header's alpha mask (here all opaque),
        // which the viewer's reader keeps.
        {"rose: -resize 13x7! -alpha set BMP:c.bmp", &bmp, true},
        {"rose: -resize 13x7! -colors 200 -compress none BMP3:c8.bmp", &bmp},
        {"rose: -resize 13x7! -colors 16 -compress none BMP3:c4.bmp", &bmp},
        {"rose: -resize 13x7! -colors 2 -compress none BMP3:c1.bmp", &bmp},
        {"rose: -resize 13x7! -flip -colors 200 -compress RLE BMP3:c8rle.bmp", &bmp},
        {"rose: -resize 13x7! BMP2:core.bmp", &bmp},   // the old 12-byte header
        {"rose: -resize 13x7! -colors 16 BMP2:core4.bmp", &bmp},
        {"rose: -resize 16x16! -colors 16 c16.ico", &ico},
        {"rose: -resize 32x32! -colors 2 c2.cur", &cur},
        {"rose: -resize 33x17! d.tga", &tga},
        {"rose: -resize 33x17! -compress RLE e.tga", &tga},
        {"rose: -resize 17x9! -alpha set -channel A -fx 0.5 f.tga", &tga},
        {"rose: -resize 17x9! -colorspace gray g.tga", &tga},
        {"rose: -resize 17x9! -colors 8 -type Palette h.tga", &tga},
        {"rose: -resize 33x17! i.ppm", &pnm},
        {"rose: -resize 33x17! -compress none j.ppm", &pnm},
        {"rose: -resize 33x17! -colorspace gray k.pgm", &pnm},
        {"rose: -resize 33x17! -colorspace gray -compress none l.pgm", &pnm},
        {"rose: -resize 13x7! -depth 4 m.ppm", &pnm},
        {"rose: -resize 13x7! -colors 6 n.xpm", &xpm},
        {"rose: -resize 13x7! -colors 80 o.xpm", &xpm},   // two characters a pixel
        {"rose: -resize 13x7! -colors 5 -fuzz 10% -transparent white p.xpm", &xpm},
    };
    for (const auto& c : cases) {
        const std::string command = std::string("convert ") + c.convert;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const wxString path = wxString(c.convert).AfterLast(' ').AfterLast(':');
        wxImage theirs = frameworkDecode(*c.framework, path);
        if (c.opaqueAlpha && theirs.IsOk() && !theirs.HasAlpha()) {
            theirs.InitAlpha();
            std::fill_n(theirs.GetAlpha(), size_t(theirs.GetWidth()) * size_t(theirs.GetHeight()), 255);
        }
        wxImage ours;
        LogCapture log;
        loadPicture(ours, path);
        expectSame(ours, theirs, c.convert);
        EXPECT_TRUE(log.entries.empty()) << c.convert << "\n" << log.dump();
    }

    // A hand-made XPM: comments, named colours, None, a string split by a
    // comment-like text inside it.
    dir.write("q.xpm", "/* XPM */\n/* a comment */ static char *q[] = {\n"
                       "/* columns rows colours chars-per-pixel */\n\"4 3 3 1 \",\n"
                       "\"  c None\", \". c red\", \"x c #00FF80\",\n/* pixels */\n"
                       "\" .x.\",\n\"xx  \",\n\"..xx\"};\n");
    // Animated cursors from the seeds: one frame, and frames in a sequence.
    const wxString seeds = wxString::FromUTF8(PHOTOVIEWER_SOURCE_DIR "/fuzz/seeds-pictures/");
    for (const wxString& path : {wxString("q.xpm"), seeds + "bmp/cursor.ani"}) {
        wxImageHandler& framework = path.EndsWith(".xpm") ? static_cast<wxImageHandler&>(xpm) : ani;
        wxImage ours;
        LogCapture log;
        loadPicture(ours, path);
        expectSame(ours, frameworkDecode(framework, path), path.ToStdString());
        EXPECT_TRUE(log.entries.empty()) << path << "\n" << log.dump();
    }
}

TEST(Guards, AnAnimatedCursorGivesTheFrameworksFirstFrame)
{
    TempDir dir;
    // Two icons of different colours, shown in the order 1, 0.
    const auto icon = [&](const char* colour) {
        const std::string name = std::string(colour) + ".cur";
        const std::string command = std::string("convert -size 16x16 xc:") + colour + " " + name;
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto le32 = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    const auto chunk = [&](const std::string& id, const std::string& data) {
        return id + le32(uint32_t(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
    };
    const std::string red = icon("red"), blue = icon("blue");
    for (const bool sequence : {false, true}) {
        std::string anih = le32(36) + le32(2) + le32(2);
        for (int i = 0; i < 6; ++i)
            anih += le32(i == 4 ? 10 : i == 5 ? 1 : 0);   // size, depth, planes, rate, flags
        std::string body = "ACON" + chunk("anih", anih);
        if (sequence)
            body += chunk("seq ", le32(1) + le32(0));
        body += chunk("LIST", "fram" + chunk("icon", red) + chunk("icon", blue));
        dir.write("two.ani", chunk("RIFF", body));
        wxANIHandler framework;
        wxImage ours;
        LogCapture log;
        loadPicture(ours, "two.ani");
        const wxImage theirs = frameworkDecode(framework, "two.ani");
        expectSame(ours, theirs, sequence ? "in a sequence" : "in order");
        ASSERT_TRUE(ours.IsOk());
        EXPECT_EQ(wxColour(ours.GetRed(8, 8), ours.GetGreen(8, 8), ours.GetBlue(8, 8)),
                  sequence ? *wxBLUE : *wxRED);
        EXPECT_TRUE(log.entries.empty()) << log.dump();
    }
}

// Files the decoder fuzzer found, each of which made one of the framework's
// readers crash, read memory it never wrote, allocate gigabytes or fail an
// assertion.
TEST(Guards, WhatTheFuzzerFoundIsReportedNotFatal)
{
    wxArrayString files;
    wxDir::GetAllFiles(wxString::FromUTF8(PHOTOVIEWER_SOURCE_DIR "/fuzz/regressions"), &files);
    ASSERT_FALSE(files.empty());
    // The same room whatever the machine has free: 4 GB beyond the reserve.
    const BudgetFeed room(roomOf(uint64_t{4} << 30));
    for (const wxString& path : files) {
        wxImage image;
        LogCapture log;
        // Left out for lack of memory is an outcome its caller counts and
        // reports (the load's summary).
        const PictureLoad result = loadPicture(image, path);
        EXPECT_TRUE(image.IsOk() || !log.entries.empty() || result == PictureLoad::noMemory)
            << wxFileName(path).GetFullName() << ": neither a picture nor a report";
    }
}

}

// The memory check grants each picture what its decoder's own header pass
// says it needs: every handler the viewer registers must give that figure,
// by sizing its pictures itself or through its format library.
TEST(Guards, EveryRegisteredHandlerSizesItsPictures)
{
    registerImageHandlers();
    const unsigned char nothing[1] = {0};
    const MemorySource empty(nothing, 0);
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
         node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        DecodeNeed need;
        EXPECT_TRUE(dynamic_cast<SizedImageHandler*>(handler) ||
                    libraryNeed(handler->GetType(), empty, 0, need))
            << handler->GetName();
    }
}
