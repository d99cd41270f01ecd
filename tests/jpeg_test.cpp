// The JPEG reader against the framework's handler it stands in for: the
// same pixels, options, reports, libjpeg messages and stream position on
// every JPEG the tests and the fuzzer know, sound or damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/imagjpeg.h>
#include <wx/mstream.h>

#include "picture/formats/jpeg.h"
#include "handleroutcome.h"
#include "testutil.h"

namespace {

Outcome load(wxImageHandler& handler, const std::string& bytes, bool verbose,
             const std::vector<std::pair<wxString, int>>& asked = {})
{
    wxImage image;
    for (const auto& [name, value] : asked)
        image.SetOption(name, value);
    return loadOutcome(handler, image, bytes, verbose, -1,
                       {wxIMAGE_OPTION_RESOLUTION, wxIMAGE_OPTION_RESOLUTIONX, wxIMAGE_OPTION_RESOLUTIONY,
                        wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_OPTION_ORIGINAL_WIDTH,
                        wxIMAGE_OPTION_ORIGINAL_HEIGHT, wxIMAGE_OPTION_QUALITY, wxIMAGE_OPTION_MAX_WIDTH,
                        wxIMAGE_OPTION_MAX_HEIGHT});
}

bool told(const Outcome& o, const std::string& option)
{
    return std::find(o.options.begin(), o.options.end(), option) != o.options.end();
}

// Every file under `folder` (and its folders) that starts as a JPEG does.
void jpegsUnder(const wxString& folder, std::vector<std::string>& files)
{
    if (!wxDir::Exists(folder))
        return;
    wxArrayString found;
    wxDir::GetAllFiles(folder, &found, wxEmptyString, wxDIR_FILES | wxDIR_DIRS);
    for (const wxString& f : found) {
        const std::string path(f.utf8_str());
        std::error_code unreadable;   // the hostile corpus holds a FIFO, paths too long
        if (!std::filesystem::is_regular_file(path, unreadable))
            continue;
        const std::string head = readBytes(path).substr(0, 2);
        if (head == "\xFF\xD8")
            files.push_back(path);
    }
}

}

// The pictures written here are the cases the framework's reader treats
// apart: CMYK (Adobe, inverted) and YCCK, greyscale, progressive, 4:4:4 and
// 4:2:0 chroma at odd sizes, arithmetic coding, restart markers, JFIF
// densities in inches, centimetres and none, Exif without JFIF, and
// damage: cut in the header, in the scan, in a progressive scan, a 12-bit
// file libjpeg refuses, and bytes flipped in the entropy-coded data.
TEST(JpegReader, EveryJpegIsReadAsTheFrameworkReadsIt)
{
    TempDir dir;
    const std::string convert = imageMagickConvert();
    const std::string plasma = " -seed 7 -size 301x203 plasma:fractal ";
    const char* makes[] = {
        "-quality 90 -sampling-factor 2x2 -density 300 -units PixelsPerInch a.jpg",
        "-quality 85 -sampling-factor 1x1 -density 120 -units PixelsPerCentimeter b.jpg",
        "-quality 80 -colorspace Gray c.jpg",
        "-quality 75 -interlace JPEG d.jpg",
        "-quality 90 -colorspace CMYK e.jpg",
        "-quality 90 -sampling-factor 2x1 -define jpeg:restart-interval=1 f.jpg",
        "-quality 90 -define jpeg:arithmetic-coding=true g.jpg",
        "-quality 90 -units Undefined -density 72 h.jpg",
        "-strip -quality 70 i.jpg",
    };
    for (const char* make : makes)
        ASSERT_EQ(std::system((convert + plasma + make).c_str()), 0) << make;
    // Exif alone, no JFIF marker.
    ASSERT_EQ(std::system("exiftool -q -overwrite_original -JFIF:all= -Orientation#=6 i.jpg"), 0);

    std::vector<std::pair<std::string, std::string>> cases;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i"})
        cases.push_back({name, readBytes(std::string(name) + ".jpg")});
    const std::string sound = readBytes("a.jpg"), progressive = readBytes("d.jpg");
    cases.push_back({"cut in the header", sound.substr(0, 100)});
    cases.push_back({"cut in the scan", sound.substr(0, sound.size() / 2)});
    cases.push_back({"cut in a progressive scan", progressive.substr(0, progressive.size() / 3)});
    // libjpeg meets damage on its fast Huffman path or its careful one
    // depending on how many bytes its source holds: flips at several
    // spacings find where the two readers' pieces would differ.
    const std::string full = readBytes("b.jpg");
    for (const std::string* original : {&sound, &full, &progressive})
        for (const std::size_t spacing : {101, 211, 307, 503, 997, 1999, 4099}) {
            std::string flipped = *original;
            for (std::size_t at = flipped.size() / 3; at < flipped.size() - 2; at += spacing)
                flipped[at] = char(flipped[at] ^ 0x5a);
            cases.push_back({"bytes flipped every " + std::to_string(spacing) +
                                 (original == &sound ? "" : original == &full ? " (4:4:4)" : " (progressive)"),
                             flipped});
        }
    cases.push_back({"the start of image alone", std::string("\xFF\xD8")});
    // SOF1 of 12-bit precision: this libjpeg reads only 8 bits.
    std::string twelve = sound;
    const std::size_t sof = twelve.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    twelve[sof + 1] = char(0xC1);
    twelve[sof + 4] = 12;
    cases.push_back({"12-bit", twelve});

    // The fuzzer's seeds, regressions and corpus, and the hostile corpus.
    std::vector<std::string> files;
    const wxString source = PHOTOVIEWER_SOURCE_DIR;
    for (const char* folder : {"/fuzz/seeds-pictures", "/fuzz/regressions", "/fuzz/corpus/picture_fuzz"})
        jpegsUnder(source + folder, files);
    ASSERT_EQ(std::system(("python3 " + std::string(source.utf8_str()) +
                           "/tests/hostile/make-corpus hostile >/dev/null")
                              .c_str()),
              0);
    jpegsUnder(dir.path() + "/hostile", files);
    for (const std::string& f : files)
        cases.push_back({f, readBytes(f)});
    // Its paths are too long for the temporary folder's own removal.
    ASSERT_EQ(std::system("rm -rf hostile"), 0);
    ASSERT_GT(files.size(), 20u);

    JpegHandler ours;
    wxJPEGHandler theirs;
    for (const auto& [name, bytes] : cases)
        for (const bool verbose : {true, false})
            expectSame(load(ours, bytes, verbose), load(theirs, bytes, verbose),
                       name + (verbose ? " (verbose)" : " (silent)"));

    // Reduced by the framework's maximum: the same scale, the same pixels,
    // the original size told.
    for (const char* name : {"a", "d", "e"}) {
        const std::string bytes = readBytes(std::string(name) + ".jpg");
        for (const int max : {150, 80, 20, 1}) {
            const std::vector<std::pair<wxString, int>> asked = {{wxIMAGE_OPTION_MAX_WIDTH, max},
                                                                 {wxIMAGE_OPTION_MAX_HEIGHT, max}};
            expectSame(load(ours, bytes, true, asked), load(theirs, bytes, true, asked),
                       std::string(name) + " at most " + std::to_string(max));
        }
    }
}

TEST(JpegReader, TheScaleIsTheSmallestStillAtLeastTheMinimum)
{
    struct Case
    {
        std::uint32_t width, height, minWidth, minHeight;
        unsigned denominator;
    };
    const Case cases[] = {
        {4000, 3000, 0, 0, 1},        // no wish: full size
        {4000, 3000, 4000, 3000, 1},  // the file's own size
        {4000, 3000, 2000, 1500, 2},
        {4000, 3000, 2001, 1500, 1},  // one pixel more than the half
        {4000, 3000, 1000, 750, 4},
        {4000, 3000, 500, 375, 8},
        {4000, 3000, 1, 1, 8},        // never below libjpeg's smallest
        {4000, 3000, 1920, 0, 2},     // the height left free
        {4000, 3000, 0, 400, 4},
        {4001, 3001, 501, 376, 8},    // libjpeg rounds up: 4001 / 8 gives 501
        {4001, 3001, 502, 376, 4},
        {7, 5, 1, 1, 8},              // smaller than a block
        {4000, 3000, 9000, 9000, 1},  // larger than the file: full size
    };
    for (const Case& c : cases)
        EXPECT_EQ(jpegScaleForMinimum(c.width, c.height, c.minWidth, c.minHeight), c.denominator)
            << c.width << "x" << c.height << " at least " << c.minWidth << "x" << c.minHeight;
}

TEST(JpegReader, AMinimumSizeDecodesAtLibjpegsScale)
{
    TempDir dir;
    ASSERT_EQ(std::system((imageMagickConvert() + " -seed 3 -size 1001x601 plasma:fractal -quality 90 p.jpg").c_str()), 0);
    const std::string bytes = readBytes("p.jpg");
    JpegHandler ours;
    wxJPEGHandler theirs;
    struct Case
    {
        int minWidth, minHeight;
        int width, height;   // what libjpeg makes at the scale chosen
        int frameworkMax;    // the framework's maximum that picks the same scale
    };
    const Case cases[] = {
        {500, 300, 501, 301, 501},
        {200, 0, 251, 151, 251},
        {0, 70, 126, 76, 126},
        {1, 1, 126, 76, 126},
    };
    for (const Case& c : cases) {
        const Outcome got = load(ours, bytes, true,
                                 {{jpegMinimumWidthOption, c.minWidth}, {jpegMinimumHeightOption, c.minHeight}});
        SCOPED_TRACE(std::to_string(c.minWidth) + "x" + std::to_string(c.minHeight));
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(got.height, c.height);
        EXPECT_TRUE(told(got, "OriginalWidth=1001") && told(got, "OriginalHeight=601"));
        // The framework's own decode at that scale, to the byte.
        const Outcome framework = load(theirs, bytes, true,
                                       {{wxIMAGE_OPTION_MAX_WIDTH, c.frameworkMax}});
        EXPECT_TRUE(got.rgb == framework.rgb);
    }
    // Without the wish, or with both at 0, the full size.
    for (const int m : {0, -5}) {
        const Outcome full = load(ours, bytes, true, {{jpegMinimumWidthOption, m}, {jpegMinimumHeightOption, m}});
        EXPECT_EQ(full.width, 1001);
        EXPECT_FALSE(told(full, "OriginalWidth=1001"));
    }
}
