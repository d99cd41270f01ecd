// JPEG XL and camera raw files made here with cjxl and our DNG writer:
// which reader claims them, the sizes the memory check reads, the dates
// the maker reads, and damaged files reported once without a crash.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/wfstream.h>

#include "load/photorecord.h"
#include "picture/formats/jxl.h"
#include "picture/metadata/metadata.h"
#include "picture/formats/raw.h"
#include "testutil.h"

namespace {

// An absolute path, because the other file names here are relative to the current folder, which is
// a temporary one while a test runs.
const char* const photo = "/usr/lib/python3/dist-packages/skimage/data/chelsea.png";

// Runs the command through the shell and tells whether it exited with status 0. In a chain joined
// by &&, the status covers the whole chain but the redirection silences only the last command.
bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The whole file as bytes, with no translation of line ends. A file that can't be opened gives an
// empty string, not a failure.
std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& name, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the next one reads it.
    std::ofstream(name, std::ios::binary) << bytes;
}

// The type of the first handler that claims the file, as the load picks it.
wxBitmapType claimant(const std::string& name)
{
    // One stream serves all the handlers: CanRead puts the position back after looking, so each
    // one sees the file from its start.
    wxFileInputStream stream(name);
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
         node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->CanRead(stream))
            return handler->GetType();
    }
    // Reached only when no registered handler claims the content.
    return wxBITMAP_TYPE_INVALID;
}

DecodeNeed needOf(SizedImageHandler& handler, const std::string& name)
{
    // Held in a local for the whole call, since the source is given a pointer into it.
    const std::string bytes = readFile(name);
    const MemorySource source(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return handler.readNeed(source, bytes.size());
}

// Builds the command without running it: the caller passes it to run(). It needs small.png to be
// in the current folder already.
std::string dng(const std::string& out, const std::string& options)
{
    return "/usr/bin/python3 " PHOTOVIEWER_SOURCE_DIR "/tests/make-dng.py small.png " + out + " " +
           options;
}

// Makes a fresh set of files for each test, all descending from small.png, so the order in SetUp
// matters. The sides differ (200x130) so that a picture left unturned is told from an upright one
// by its size alone.
class JxlRawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The "!" makes ImageMagick ignore the proportions and give exactly 200x130, the size the
        // tests expect. -strip leaves no metadata, so photo.jxl, made from this file, holds no
        // date.
        ASSERT_TRUE(run(std::string("convert-im6.q16 ") + photo +
                        " -resize 200x130! -strip small.png"));
        ASSERT_TRUE(run("convert-im6.q16 small.png -quality 90 small.jpg"));
        // Orientation 6 means a quarter turn: stored as 200x130, shown as 130x200. The "#" has
        // exiftool take the number itself rather than its description.
        ASSERT_TRUE(run("cp small.jpg o6.jpg && exiftool -q -overwrite_original -Orientation#=6 "
                        "-DateTimeOriginal='2021:07:14 09:08:07' o6.jpg"));
        ASSERT_TRUE(run("cjxl small.png photo.jxl"));
        // Made from the JPEG, not the PNG, so that it carries the Exif orientation and date
        // written just above.
        ASSERT_TRUE(run("cjxl o6.jpg o6.jxl"));
        ASSERT_TRUE(run(dng("photo.dng", "--orientation 6")));
        ASSERT_TRUE(run(dng("mosaic.dng", "--preview none")));
    }

    // Built before SetUp and destroyed after the test, so the files made there last exactly as
    // long as the test.
    TempDir dir;
};

TEST_F(JxlRawTest, EachReaderClaimsItsFilesByContentAndTiffStaysWithTiff)
{
    ASSERT_TRUE(run("convert-im6.q16 small.png plain.tif"));
    // A TIFF exported from a camera's photo names the camera too.
    ASSERT_TRUE(run("convert-im6.q16 small.png -depth 16 camera.tif && exiftool -q "
                    "-overwrite_original -Make=Canon '-Model=Canon EOS 5D' camera.tif"));
    ASSERT_TRUE(run("convert-im6.q16 small.png -colorspace gray -depth 16 grey.tif && exiftool "
                    "-q -overwrite_original -Make=Nikon -Model=D70 grey.tif"));
    // Each extension lies about the content: a reader chosen by name would fail on both.
    ASSERT_TRUE(run("cp photo.jxl misnamed.png && cp photo.dng misnamed.jpg"));
    // The same format wrapped in its box container, which starts with other bytes than a bare
    // codestream does.
    ASSERT_TRUE(run("cjxl --container=1 small.png boxed.jxl"));
    const struct
    {
        const char* file;
        wxBitmapType type;
    } cases[] = {{"photo.jxl", jxlBitmapType},   {"boxed.jxl", jxlBitmapType},
                 {"o6.jxl", jxlBitmapType},      {"misnamed.png", jxlBitmapType},
                 {"photo.dng", rawBitmapType},   {"mosaic.dng", rawBitmapType},
                 {"misnamed.jpg", rawBitmapType}, {"plain.tif", wxBITMAP_TYPE_TIFF},
                 {"camera.tif", wxBITMAP_TYPE_TIFF}, {"grey.tif", wxBITMAP_TYPE_TIFF},
                 {"small.jpg", wxBITMAP_TYPE_JPEG}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(claimant(c.file), c.type);
        // Starts after the handlers were asked, so it holds only what loading the photo reports.
        LogCapture log;
        const Photo record(0, "nom", c.file, "lieu", "date", "theme");
        EXPECT_TRUE(record.image.IsOk());
        EXPECT_TRUE(log.entries.empty()) << log.dump();
    }
}

TEST_F(JxlRawTest, TheMemoryCheckReadsTheUprightSizeFromEachLibrary)
{
    JxlHandler jxl;
    RawHandler raw;
    const struct
    {
        SizedImageHandler* handler;
        const char* file;
        std::uint32_t width, height;
    } cases[] = {{&jxl, "photo.jxl", 200, 130}, {&jxl, "o6.jxl", 130, 200},
                 {&raw, "photo.dng", 130, 200}, {&raw, "mosaic.dng", 200, 130}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Read from the file's bytes without decoding the picture; the Photo below then has to
        // come out at that same size.
        const DecodeNeed need = needOf(*c.handler, c.file);
        EXPECT_EQ(need.width, c.width);
        EXPECT_EQ(need.height, c.height);
        // At least the picture and the file; within what a decoder could use.
        const std::uint64_t pixels = std::uint64_t(c.width) * c.height;
        // For 200x130 that is 26000 pixels: at least 78000 bytes and at most 1664000, each plus
        // the file's length.
        EXPECT_GE(need.bytes, 3 * pixels + readFile(c.file).size());
        EXPECT_LE(need.bytes, 64 * pixels + readFile(c.file).size());
        const Photo record(0, "nom", c.file, "lieu", "date", "theme");
        EXPECT_EQ(record.image.GetSize(), wxSize(int(c.width), int(c.height)));
    }
    // A damaged header: no size, and the file's length as the need.
    writeFile("junk.jxl", readFile("photo.jxl").substr(0, 6));
    EXPECT_FALSE(needOf(jxl, "junk.jxl").known());
    writeFile("junk.dng", readFile("photo.dng").substr(0, 300));
    EXPECT_FALSE(needOf(raw, "junk.dng").known());
}

// The same size, colours and alpha, to the last level.
bool samePixels(const wxImage& a, const wxImage& b)
{
    // The sizes must be compared first: std::equal below reads as many bytes from b as a holds.
    // Alpha in only one of the two counts as a difference.
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
        return false;
    const std::size_t n = std::size_t(a.GetWidth()) * std::size_t(a.GetHeight());
    // wxImage keeps colours as three bytes a pixel and alpha in a separate plane of one byte a
    // pixel, hence 3 * n and n.
    return std::equal(a.GetData(), a.GetData() + 3 * n, b.GetData()) &&
           (!a.HasAlpha() || std::equal(a.GetAlpha(), a.GetAlpha() + n, b.GetAlpha()));
}

// For failure messages: the largest difference of a colour and of an alpha level.
std::string largestDifference(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return "not the same size";
    const std::size_t n = std::size_t(a.GetWidth()) * std::size_t(a.GetHeight());
    int colour = 0, alpha = 0;
    for (std::size_t i = 0; i < 3 * n; ++i)
        colour = std::max(colour, std::abs(int(a.GetData()[i]) - int(b.GetData()[i])));
    // The alpha planes are read only when both pictures have one; otherwise the figure stays 0 and
    // the text says which case it is.
    for (std::size_t i = 0; a.HasAlpha() && b.HasAlpha() && i < n; ++i)
        alpha = std::max(alpha, std::abs(int(a.GetAlpha()[i]) - int(b.GetAlpha()[i])));
    return "colour " + std::to_string(colour) + ", alpha " + std::to_string(alpha) +
           (a.HasAlpha() == b.HasAlpha() ? "" : ", alpha in one only");
}

TEST_F(JxlRawTest, AnSrgbJpegXlIsExactlyWhatLibjxlDecodes)
{
    // Lossy (XYB, given as sRGB) and lossless: no colour step. (With alpha,
    // djxl's colours differ from its library's by up to 9 levels where the
    // picture is nearly transparent: the picture table compares that one.)
    ASSERT_TRUE(run("cjxl -d 0 small.png lossless.jxl"));
    for (const char* name : {"photo.jxl", "lossless.jxl"}) {
        SCOPED_TRACE(name);
        const std::string png = std::string(name) + ".png";
        ASSERT_TRUE(run(std::string("djxl ") + name + " " + png));
        // Loaded before the log capture starts, so that only the messages of our own reader are
        // counted.
        wxImage reference(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
        LogCapture log;
        const Photo record(0, "nom", name, "lieu", "date", "theme");
        EXPECT_TRUE(samePixels(record.image, reference)) << largestDifference(record.image, reference);
        EXPECT_TRUE(log.entries.empty()) << log.dump();
    }
    // The lossless picture is the PNG it was made from.
    const Photo lossless(0, "nom", "lossless.jxl", "lieu", "date", "theme");
    // Compares with the source itself, so this check doesn't depend on djxl.
    EXPECT_TRUE(samePixels(lossless.image, wxImage("small.png", wxBITMAP_TYPE_PNG)));
}

TEST_F(JxlRawTest, TheMakerReadsTheDateEachFileHolds)
{
    const std::string jxlBytes = readFile("o6.jxl");
    // Exif writes the date as 2021:07:14; the reader gives it with dashes.
    EXPECT_EQ(jxlExifDate(reinterpret_cast<const unsigned char*>(jxlBytes.data()),
                          jxlBytes.size()),
              "2021-07-14 09:08:07");
    const std::string plain = readFile("photo.jxl");
    EXPECT_EQ(jxlExifDate(reinterpret_cast<const unsigned char*>(plain.data()), plain.size()), "");
    const std::string dngBytes = readFile("photo.dng");
    const MemorySource source(reinterpret_cast<const unsigned char*>(dngBytes.data()),
                              dngBytes.size());
    // SetUp passes no date to make-dng.py, so this one comes from the script and must change along
    // with it.
    EXPECT_EQ(rawDate(source, dngBytes.size()), "2024-05-17 10:11:12");
}

TEST_F(JxlRawTest, DamagedFilesGetOneReportAndNoCrash)
{
    struct Damage
    {
        std::string name;
        std::string from;
        const char* prefix;
        std::size_t keep;    // truncated to this many bytes; 0: whole
        std::size_t every;   // then every this many bytes flipped from 200 on; 0: none
    };
    // The cuts are fractions of the real sizes, since the encoders' output may vary in length. The
    // names keep their extensions, but each expected prefix follows the content.
    const std::vector<Damage> cases = {
        {"head.jxl", "photo.jxl", "JPEG XL: ", 12, 0},
        {"half.jxl", "photo.jxl", "JPEG XL: ", readFile("photo.jxl").size() / 2, 0},
        {"flipped.jxl", "photo.jxl", "JPEG XL: ", 0, 97},
        {"half-recompressed.jxl", "o6.jxl", "JPEG XL: ", readFile("o6.jxl").size() / 2, 0},
        {"head.dng", "mosaic.dng", "RAW: ", 400, 0},
        {"half.dng", "mosaic.dng", "RAW: ", readFile("mosaic.dng").size() / 2, 0},
        {"preview-cut.dng", "photo.dng", "RAW: ", readFile("photo.dng").size() / 3, 0},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::string bytes = readFile(d.from);
        if (d.keep)
            bytes.resize(d.keep);
        // With every at 97 the bytes at 200, 297, 394 and so on change, leaving the start intact.
        // Testing d.every in the condition also keeps a step of 0 from looping for ever.
        for (std::size_t i = 200; d.every && i < bytes.size(); i += d.every)
            bytes[i] = char(bytes[i] ^ 0x5a);
        writeFile(d.name, bytes);
        LogCapture log;
        const Photo record(0, "nom", wxString::FromUTF8(d.name), "lieu", "date", "theme");
        // An ASSERT, because the lines below read entries[0], which doesn't exist if nothing was
        // reported.
        ASSERT_EQ(log.entries.size(), 1u) << log.dump();
        EXPECT_TRUE(log.entries[0].text.StartsWith(d.prefix)) << log.dump();
        EXPECT_EQ(log.entries[0].level, wxLOG_Error);
    }
}

}  // namespace
