// The TIFF reader against the framework's handler it stands in for: the
// same pixels, alpha, options, reports, libtiff messages and stream
// position, for every directory, on every TIFF the tests and the fuzzer
// know, sound or damaged.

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
#include <wx/imagtiff.h>
#include <wx/mstream.h>

#include "picture/formats/tiff.h"
#include "handleroutcome.h"
#include "testutil.h"

namespace {

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

Outcome load(wxImageHandler& handler, const std::string& bytes, bool verbose, int index)
{
    wxImage image;
    return loadOutcome(handler, image, bytes, verbose, index,
                       {wxIMAGE_OPTION_TIFF_PHOTOMETRIC, wxIMAGE_OPTION_TIFF_SAMPLESPERPIXEL,
                        wxIMAGE_OPTION_TIFF_BITSPERSAMPLE, wxIMAGE_OPTION_TIFF_COMPRESSION,
                        wxIMAGE_OPTION_RESOLUTION, wxIMAGE_OPTION_RESOLUTIONX, wxIMAGE_OPTION_RESOLUTIONY,
                        wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_OPTION_ORIGINAL_WIDTH,
                        wxIMAGE_OPTION_ORIGINAL_HEIGHT, wxIMAGE_OPTION_MAX_WIDTH, wxIMAGE_OPTION_MAX_HEIGHT,
                        wxIMAGE_OPTION_QUALITY, wxIMAGE_OPTION_FILENAME});
}

// Every regular file under `folder` (and its folders) that starts as a
// TIFF or a BigTIFF does, either byte order.
void tiffsUnder(const wxString& folder, std::vector<std::string>& files)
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
        const std::string head = readBytes(path).substr(0, 4);
        if (head == std::string("II*\0", 4) || head == std::string("MM\0*", 4) ||
            head == std::string("II+\0", 4) || head == std::string("MM\0+", 4))
            files.push_back(path);
    }
}

// The layouts libtiff's RGBA reader and the framework treat apart, as
// ImageMagick, tiffcp and tiffset write them (the rest by
// make-tiff-variants.py): RGB, grey at 1, 4, 8 and 16 bits, min-is-white,
// palettes, CIE L*a*b*, CMYK; alpha associated, unassociated and
// unspecified, grey with alpha; LZW, Deflate, PackBits, JPEG in YCbCr;
// strips of one row, of a few, the whole picture in one; tiles; separate
// planes; every orientation; resolutions in inches, centimetres, none and
// an unknown unit.
std::vector<std::string> makeVariants(const std::string& source)
{
    const std::string convert = imageMagickConvert();
    const std::string plasma = convert + " -seed 7 -size 301x203 plasma:fractal ";
    EXPECT_TRUE(run(plasma + "-depth 8 plasma.png"));
    EXPECT_TRUE(run(convert + " plasma.png \\( -size 301x203 gradient:white-black \\) -alpha off "
                              "-compose copy-opacity -composite -depth 8 soft.png"));
    // A picture wide enough that a strip of it spans several bands of rows.
    EXPECT_TRUE(run(convert + " -seed 3 -size 1201x161 plasma:fractal -depth 8 wide.png"));
    const char* makes[] = {
        "plasma.png -compress none rgb.tif",
        "plasma.png -compress lzw -density 300 -units PixelsPerInch lzw.tif",
        "plasma.png -compress zip -density 118.11 -units PixelsPerCentimeter zip.tif",
        "plasma.png -compress rle -units Undefined -density 72 packbits.tif",
        "plasma.png -depth 16 -compress zip rgb16.tif",
        "plasma.png -colorspace gray -compress lzw grey.tif",
        "plasma.png -colorspace gray -depth 16 grey16.tif",
        "plasma.png -colorspace gray -depth 4 grey4.tif",
        "plasma.png -monochrome -compress group4 bilevel.tif",
        "plasma.png -monochrome -compress none -define tiff:photometric=min-is-white white.tif",
        "plasma.png -colorspace gray -define tiff:photometric=min-is-white white8.tif",
        "plasma.png -colors 200 -type palette palette.tif",
        "plasma.png -colors 12 -type palette -depth 4 palette4.tif",
        "plasma.png -colorspace Lab lab.tif",
        "plasma.png -colorspace CMYK cmyk.tif",
        "soft.png -define tiff:alpha=associated associated.tif",
        "soft.png -define tiff:alpha=unassociated unassociated.tif",
        "soft.png -define tiff:alpha=unspecified unspecified.tif",
        "soft.png -depth 16 -define tiff:alpha=unassociated unassociated16.tif",
        "soft.png -colorspace gray -define tiff:alpha=unassociated grey-alpha.tif",
        "soft.png -colorspace gray -depth 16 grey-alpha16.tif",
        "wide.png -compress zip -define tiff:rows-per-strip=161 wide-one-strip.tif",
        "wide.png -compress lzw -define tiff:rows-per-strip=1 wide-rows.tif",
    };
    std::vector<std::string> names;
    for (const char* make : makes) {
        EXPECT_TRUE(run(convert + " " + make)) << make;
        names.push_back(std::string(make).substr(std::string(make).rfind(' ') + 1));
    }
    const char* copies[] = {
        "-c jpeg -r 16 rgb.tif jpeg.tif",
        "-c jpeg:r -r 32 rgb.tif jpeg-rgb.tif",
        "-c jpeg -t -w 64 -l 48 rgb.tif jpeg-tiles.tif",
        "-c zip -t -w 64 -l 32 rgb.tif tiles.tif",
        "-c lzw -t -w 256 -l 256 unassociated.tif one-tile.tif",
        "-c zip -t -w 32 -l 16 palette.tif palette-tiles.tif",
        "-c none -t -w 48 -l 48 grey16.tif grey16-tiles.tif",
        "-p separate rgb.tif separate.tif",
        "-p separate -c zip unassociated.tif separate-alpha.tif",
        "-p separate -t -w 32 -l 32 associated.tif separate-tiles.tif",
        "-p separate cmyk.tif cmyk-separate.tif",
        "-p separate -c zip -r 203 grey-alpha.tif grey-alpha-separate.tif",
        "-c zip -r 7 wide.tif wide-seven.tif",
        "-c zip -r 1000 wide.tif wide-whole.tif",
        "-c zip -r 1000 -p separate wide.tif wide-whole-separate.tif",
        "rgb.tif grey.tif soft.tif palette.tif multi.tif",
    };
    EXPECT_TRUE(run(convert + " wide.png wide.tif"));
    EXPECT_TRUE(run(convert + " soft.png soft.tif"));
    for (const char* copy : copies) {
        EXPECT_TRUE(run(std::string("tiffcp ") + copy)) << copy;
        names.push_back(std::string(copy).substr(std::string(copy).rfind(' ') + 1));
    }
    // Every orientation, of strips, tiles and planes, of one strip of many
    // bands, of pixels with alpha.
    for (const char* base : {"lzw", "tiles", "separate-alpha", "wide-whole", "unassociated",
                             "jpeg-tiles", "grey-alpha"})
        for (int o = 1; o <= 8; ++o) {
            const std::string name = std::string(base) + "-o" + std::to_string(o) + ".tif";
            EXPECT_TRUE(run("cp " + std::string(base) + ".tif " + name + " && tiffset -s 274 " +
                            std::to_string(o) + " " + name));
            names.push_back(name);
        }
    EXPECT_TRUE(run("cp lzw.tif unit.tif && tiffset -s 296 7 unit.tif"));
    names.push_back("unit.tif");
    EXPECT_TRUE(run("/usr/bin/python3 " + source + "/tests/make-tiff-variants.py"));
    wxArrayString made;
    wxDir::GetAllFiles(".", &made, "*.tif", wxDIR_FILES);
    for (const wxString& f : made) {
        const std::string name = wxFileName(f).GetFullName().utf8_str().data();
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

}

TEST(TiffReader, EveryTiffIsReadAsTheFrameworkReadsIt)
{
    TempDir dir;
    const std::string source(wxString(PHOTOVIEWER_SOURCE_DIR).utf8_str());
    std::vector<std::pair<std::string, std::string>> cases;
    const std::vector<std::string> names = makeVariants(source);
    ASSERT_GT(names.size(), 100u);
    for (const std::string& name : names) {
        const std::string bytes = readBytes(name);
        ASSERT_FALSE(bytes.empty()) << name;
        cases.push_back({name, bytes});
    }
    // Damage: cut in the directory, in the pixels; bytes flipped in
    // compressed strips and tiles (libtiff then converts what its buffer
    // still holds of the strip before). The directories of these files
    // follow their pixels.
    for (const char* name : {"lzw.tif", "zip.tif", "jpeg.tif", "tiles.tif", "separate-alpha.tif",
                             "wide-whole.tif", "wide-rows.tif", "ycbcr-22-one-strip.tif",
                             "jpeg-tiles.tif", "multi.tif", "grey-alpha.tif"}) {
        const std::string bytes = readBytes(name);
        cases.push_back({std::string(name) + " cut to its header", bytes.substr(0, 8)});
        cases.push_back({std::string(name) + " cut in half", bytes.substr(0, bytes.size() / 2)});
        cases.push_back({std::string(name) + " cut before its end", bytes.substr(0, bytes.size() - 40)});
        for (const std::size_t spacing : {97, 1009, 7919}) {
            std::string flipped = bytes;
            for (std::size_t at = 16; at < flipped.size() * 2 / 3; at += spacing)
                flipped[at] = char(flipped[at] ^ 0x5a);
            cases.push_back({std::string(name) + " flipped every " + std::to_string(spacing), flipped});
        }
        std::string cut = bytes;
        std::fill(cut.begin() + std::ptrdiff_t(cut.size() / 3), cut.begin() + std::ptrdiff_t(cut.size() / 2), '\0');
        cases.push_back({std::string(name) + " with a third of its pixels zeroed", cut});
    }
    cases.push_back({"the byte order alone", "II"});
    cases.push_back({"an empty file", ""});

    // The fuzzer's seeds, regressions and corpus, and the hostile corpus.
    std::vector<std::string> files;
    for (const char* folder : {"/fuzz/seeds-pictures", "/fuzz/regressions", "/fuzz/corpus/picture_fuzz"})
        tiffsUnder(source + folder, files);
    ASSERT_TRUE(run("python3 " + source + "/tests/hostile/make-corpus hostile"));
    tiffsUnder(dir.path() + "/hostile", files);
    for (const std::string& f : files)
        cases.push_back({f, readBytes(f)});
    // Its paths are too long for the temporary folder's own removal.
    ASSERT_EQ(std::system("rm -rf hostile"), 0);
    ASSERT_GT(files.size(), 20u);

    TiffHandler ours;
    wxTIFFHandler theirs;
    for (const auto& [name, bytes] : cases)
        for (const bool verbose : {true, false})
            expectSame(load(ours, bytes, verbose, -1), load(theirs, bytes, verbose, -1),
                       name + (verbose ? " (verbose)" : " (silent)"));

    // Each directory of a file of several, and one past the last.
    for (const char* name : {"multi.tif", "rgb.tif"}) {
        const std::string bytes = readBytes(name);
        for (const int index : {0, 1, 2, 3, 4})
            expectSame(load(ours, bytes, true, index), load(theirs, bytes, true, index),
                       std::string(name) + " image " + std::to_string(index));
    }
}
