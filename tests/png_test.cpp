// The PNG reader against the framework's handler it stands in for: the
// same pixels, alpha, mask, palette, options, reports and stream position,
// on every layout libpng treats apart, on damaged copies, on headers at and
// past libpng's limits, and on every PNG the fuzzer and the hostile corpus
// know.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <wx/dir.h>
#include <wx/imagpng.h>

#include "picture/formats/png.h"
#include "handleroutcome.h"
#include "testutil.h"

namespace {

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

Outcome load(wxImageHandler& handler, const std::string& bytes, bool verbose)
{
    wxImage image;
    return loadOutcome(handler, image, bytes, verbose, -1,
                       {wxIMAGE_OPTION_RESOLUTION, wxIMAGE_OPTION_RESOLUTIONX, wxIMAGE_OPTION_RESOLUTIONY,
                        wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_OPTION_PNG_FORMAT, wxIMAGE_OPTION_PNG_BITDEPTH,
                        wxIMAGE_OPTION_ORIGINAL_WIDTH, wxIMAGE_OPTION_ORIGINAL_HEIGHT});
}

const std::string pngSignature("\x89PNG\r\n\x1a\n", 8);

// Every regular file under `folder` (and its folders) that starts as a PNG.
void pngsUnder(const std::string& folder, std::vector<std::string>& files)
{
    std::error_code unreadable;   // the hostile corpus holds a FIFO, paths too long
    for (std::filesystem::recursive_directory_iterator it(folder, unreadable), end; !unreadable && it != end;
         it.increment(unreadable)) {
        if (!it->is_regular_file(unreadable))
            continue;
        const std::string path = it->path().string();
        if (readBytes(path).compare(0, 8, pngSignature) == 0)
            files.push_back(path);
    }
}

std::string be32(std::uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// `png` with its IHDR's 13 bytes replaced, the checksum made right unless
// `badCrc`, the length written as `length`.
std::string withHeader(const std::string& png, std::uint32_t w, std::uint32_t h, int depth, int colour,
                       int compression = 0, int filter = 0, int interlace = 0, bool badCrc = false,
                       std::uint32_t length = 13)
{
    std::string fields = "IHDR" + be32(w) + be32(h);
    for (const int b : {depth, colour, compression, filter, interlace})
        fields += char(b);
    const auto* text = reinterpret_cast<const Bytef*>(fields.data());
    std::uint32_t crc = std::uint32_t(crc32(0, text, uInt(fields.size())));
    if (badCrc)
        crc ^= 1;
    return png.substr(0, 8) + be32(length) + fields + be32(crc) + png.substr(33);
}

}

TEST(PngReader, EveryPngIsReadAsTheFrameworkReadsIt)
{
    TempDir dir;
    const std::string source(wxString(PHOTOVIEWER_SOURCE_DIR).utf8_str());
    ASSERT_TRUE(run("/usr/bin/python3 " + source + "/tests/make-png-variants.py"));
    // Real encoders' files besides: ImageMagick's, interlaced, 16 bits,
    // grey, palettes, a soft alpha.
    const std::string convert = imageMagickConvert();
    ASSERT_TRUE(run(convert + " -seed 7 -size 301x203 plasma:fractal -depth 8 im-plasma.png"));
    const std::string soft = "im-plasma.png \\( -size 301x203 gradient:white-black \\) -alpha off "
                             "-compose copy-opacity -composite im-soft.png";
    ASSERT_TRUE(run(convert + " " + soft));
    for (const char* make : {
             "im-plasma.png -interlace PNG im-interlaced.png",
             "im-plasma.png -depth 16 im-sixteen.png",
             "im-plasma.png -colorspace gray im-grey.png",
             "im-plasma.png -colors 40 -type palette im-palette.png",
             "im-plasma.png -transparent-color black -transparent '#808080' PNG8:im-palette-trns.png",
             "im-plasma.png -depth 16 -alpha set -channel A -fx 'i/w' im-alpha16.png",
         })
        ASSERT_TRUE(run(convert + " " + make)) << make;

    std::vector<std::pair<std::string, std::string>> cases;
    wxArrayString made;
    wxDir::GetAllFiles(".", &made, "*.png", wxDIR_FILES);
    ASSERT_GT(made.size(), 150u);
    for (const wxString& f : made)
        cases.push_back({std::string(f.utf8_str()), readBytes(std::string(f.utf8_str()))});

    // Damage to sound files: cut in the header, in the pixels, before IEND;
    // bytes flipped in the compressed pixels (their checksums then fail);
    // a third of the file zeroed.
    for (const char* name : {"./c2-d8.png", "./c6-d16-adam7.png", "./c3-d4-trns.png", "./idat-pieces.png",
                             "./photo-alpha.png", "./im-interlaced.png", "./text.png"}) {
        const std::string bytes = readBytes(name);
        ASSERT_FALSE(bytes.empty()) << name;
        for (const std::size_t keep : {std::size_t{8}, std::size_t{20}, std::size_t{33}, bytes.size() / 2,
                                       bytes.size() - 12, bytes.size() - 40})
            cases.push_back({std::string(name) + " cut to " + std::to_string(keep), bytes.substr(0, keep)});
        for (const std::size_t spacing : {97, 1009, 7919}) {
            std::string flipped = bytes;
            for (std::size_t at = 40; at < flipped.size() * 2 / 3; at += spacing)
                flipped[at] = char(flipped[at] ^ 0x5a);
            cases.push_back({std::string(name) + " flipped every " + std::to_string(spacing), flipped});
        }
        std::string zeroed = bytes;
        std::fill(zeroed.begin() + std::ptrdiff_t(zeroed.size() / 3),
                  zeroed.begin() + std::ptrdiff_t(zeroed.size() / 2), '\0');
        cases.push_back({std::string(name) + " with a third zeroed", zeroed});
    }

    // Headers at libpng's limits and past them: the reader's own reading of
    // IHDR must refuse exactly what libpng refuses.
    const std::string base = readBytes("./c2-d8.png");
    const struct
    {
        const char* what;
        std::string bytes;
    } headers[] = {
        {"width 0", withHeader(base, 0, 23, 8, 2)},
        {"a million pixels wide", withHeader(base, 1000000, 23, 8, 2)},
        {"one more", withHeader(base, 1000001, 23, 8, 2)},
        {"a million pixels high", withHeader(base, 37, 1000000, 8, 2)},
        {"2^31 wide", withHeader(base, 0x80000000u, 23, 8, 2)},
        {"RGB of 4 bits", withHeader(base, 37, 23, 4, 2)},
        {"palette of 16 bits", withHeader(base, 37, 23, 16, 3)},
        {"grey of 3 bits", withHeader(base, 37, 23, 3, 0)},
        {"colour type 5", withHeader(base, 37, 23, 8, 5)},
        {"colour type 7", withHeader(base, 37, 23, 8, 7)},
        {"compression 1", withHeader(base, 37, 23, 8, 2, 1)},
        {"filter 1", withHeader(base, 37, 23, 8, 2, 0, 1)},
        {"filter 64 (MNG's)", withHeader(base, 37, 23, 8, 2, 0, 64)},
        {"interlace 2", withHeader(base, 37, 23, 8, 2, 0, 0, 2)},
        {"interlace flag on plain rows", withHeader(base, 37, 23, 8, 2, 0, 0, 1)},
        {"its checksum wrong", withHeader(base, 37, 23, 8, 2, 0, 0, 0, true)},
        {"its length 12", withHeader(base, 37, 23, 8, 2, 0, 0, 0, false, 12)},
        {"its length 14", withHeader(base, 37, 23, 8, 2, 0, 0, 0, false, 14)},
        {"a size unlike the pixels'", withHeader(base, 23, 37, 8, 2)},
        {"a depth unlike the pixels'", withHeader(base, 37, 23, 16, 2)},
    };
    for (const auto& h : headers)
        cases.push_back({std::string("IHDR: ") + h.what, h.bytes});
    cases.push_back({"the signature alone", pngSignature});
    cases.push_back({"the signature, one byte wrong", "\x89PNG\r\n\x1a\r" + base.substr(8)});
    cases.push_back({"four bytes", base.substr(0, 4)});
    cases.push_back({"a chunk before IHDR", base.substr(0, 8) + base.substr(base.find("IDAT") - 4)});

    // The fuzzer's seeds, regressions and corpus, and the hostile corpus.
    std::vector<std::string> files;
    for (const char* folder : {"/fuzz/seeds-pictures", "/fuzz/regressions", "/fuzz/corpus/picture_fuzz"})
        pngsUnder(source + folder, files);
    ASSERT_TRUE(run("python3 " + source + "/tests/hostile/make-corpus hostile"));
    pngsUnder(std::string((dir.path() + "/hostile").utf8_str()), files);
    for (const std::string& f : files)
        cases.push_back({f, readBytes(f)});
    // Its paths are too long for the temporary folder's own removal.
    ASSERT_EQ(std::system("rm -rf hostile"), 0);
    ASSERT_GT(files.size(), 10u);

    PngHandler ours;
    wxPNGHandler theirs;
    for (const auto& [name, bytes] : cases)
        for (const bool verbose : {true, false})
            expectSame(load(ours, bytes, verbose), load(theirs, bytes, verbose),
                       name + (verbose ? " (verbose)" : " (silent)"));

    // A file cut short and one whose pixels fail their checksum are
    // refused as they were: libpng's words, then the framework's.
    const struct
    {
        std::string bytes;
        const char* libpng;
    } refused[] = {
        {base.substr(0, base.size() / 2), "2: IDAT: incorrect data check"},
        {readBytes("./idat-crc.png"), "2: IDAT: CRC error"},
    };
    for (const auto& r : refused) {
        const Outcome o = load(ours, r.bytes, true);
        EXPECT_FALSE(o.ok);
        ASSERT_EQ(o.reports.size(), 2u);
        EXPECT_EQ(o.reports[0], r.libpng);
        EXPECT_EQ(o.reports[1], "1: Couldn't load a PNG image - file is corrupted or not enough memory.");
    }
}
