// Real-world variants of one photograph, written here with ImageMagick and
// exiftool, loaded as the catalogue loads them and shown in a real view:
// what the screen shows is compared with what a person expects, the
// reference decoder's upright, colour-managed picture reduced to the size
// drawn. Untagged and sRGB-tagged pictures must come out exactly as the
// framework decodes them.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <zlib.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "imageshow.h"
#include "load/loadpicture.h"
#include "load/photorecord.h"
#include "picture/handlers.h"
#include "testutil.h"
#include "viewfixture.h"

namespace {

const char* const photo = "/usr/lib/python3/dist-packages/skimage/data/chelsea.png";
const char* const knownIncorrect = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

std::string convertTool()
{
    // /usr/local/bin may hold something else called convert.
    return access("/usr/bin/convert-im6.q16", X_OK) == 0 ? "/usr/bin/convert-im6.q16" : "convert";
}

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The profiles: sRGB and two wide-gamut spaces as Little CMS builds them.
void saveProfiles()
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* srgbTrc = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    cmsToneCurve* adobeTrc = cmsBuildGamma(nullptr, 563.0 / 256);
    const cmsCIExyYTRIPLE p3 = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    const cmsCIExyYTRIPLE adobe = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* p3Curves[3] = {srgbTrc, srgbTrc, srgbTrc};
    cmsToneCurve* adobeCurves[3] = {adobeTrc, adobeTrc, adobeTrc};
    const struct
    {
        const char* name;
        cmsHPROFILE profile;
    } profiles[] = {{"srgb.icc", cmsCreate_sRGBProfile()},
                    {"p3.icc", cmsCreateRGBProfile(&d65, &p3, p3Curves)},
                    {"adobe.icc", cmsCreateRGBProfile(&d65, &adobe, adobeCurves)}};
    for (const auto& p : profiles) {
        cmsSaveProfileToFile(p.profile, p.name);
        cmsCloseProfile(p.profile);
    }
    cmsFreeToneCurve(srgbTrc);
    cmsFreeToneCurve(adobeTrc);
}

std::string readFile(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

wxImage plainDecode(const wxString& name)
{
    wxLogNull quiet;
    wxImage image;
    image.LoadFile(name, wxBITMAP_TYPE_ANY, -1);
    return image;
}

bool samePixels(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
        return false;
    const std::size_t n = std::size_t(a.GetWidth()) * a.GetHeight();
    return std::equal(a.GetData(), a.GetData() + 3 * n, b.GetData()) &&
           (!a.HasAlpha() || std::equal(a.GetAlpha(), a.GetAlpha() + n, b.GetAlpha()));
}

struct Difference
{
    double mean = 1e9;      // mean absolute difference per channel
    double over32 = 1;      // fraction of samples more than 32 levels apart
    double bias = 1e9;      // mean signed difference: a darker or lighter picture
};

Difference compare(const ScreenGrab& screen, const wxRect& at, const wxImage& reference)
{
    Difference d;
    if (!reference.IsOk() || reference.GetSize() != at.GetSize())
        return d;
    double sum = 0, signedSum = 0;
    long over = 0, n = 0;
    for (int y = 0; y < at.height; ++y)
        for (int x = 0; x < at.width; ++x) {
            const wxColour c = screen.at(at.x + x, at.y + y);
            const int got[3] = {c.Red(), c.Green(), c.Blue()};
            const int want[3] = {reference.GetRed(x, y), reference.GetGreen(x, y),
                                 reference.GetBlue(x, y)};
            for (int k = 0; k < 3; ++k) {
                const int e = std::abs(got[k] - want[k]);
                sum += e;
                signedSum += got[k] - want[k];
                over += e > 32;
                ++n;
            }
        }
    d.mean = sum / double(n);
    d.over32 = double(over) / double(n);
    d.bias = signedSum / double(n);
    return d;
}

class PictureTest : public OnScreenView
{
protected:
    void SetUp() override
    {
        OnScreenView::SetUp();
        if (HasFatalFailure())
            return;
        background = ScreenGrab(view).at(0, 0);
        convert = convertTool();
        saveProfiles();
        // The photograph, reduced to a size the view reduces again.
        ASSERT_TRUE(run(convert + " " + photo + " -resize 420x280! -strip src.png"));
        ASSERT_TRUE(run(convert + " src.png -quality 92 src.jpg"));
        // With a transparent background: an ellipse of the photo.
        ASSERT_TRUE(run(convert + " src.png \\( -size 420x280 xc:black -fill white -draw "
                                  "\"ellipse 210,140 190,120 0,360\" \\) -alpha off "
                                  "-compose copy_opacity -composite cut.png"));
        // With a soft alpha ramp, for formats that keep partial alpha.
        ASSERT_TRUE(run(convert + " src.png \\( -size 280x420 gradient:white-black -rotate 90 \\) "
                                  "-alpha off -compose copy_opacity -composite soft.png"));
    }

    // The record's picture for `file`, as the catalogue loads it, shown in
    // the view; where it is drawn.
    wxRect show(const wxString& file, Photo*& record, LogCapture& log)
    {
        record = new Photo(0, "nom", file, "lieu", "date", "theme");
        records.emplace_back(record);
        // The previous picture gone from the screen first.
        wxImage blank;
        view->setImage(&blank);
        const wxPoint centre(view->GetClientSize().x / 2, view->GetClientSize().y / 2);
        yieldUntil([&] { return ScreenGrab(view).at(centre.x, centre.y) == background; }, 1.0);
        settle();
        background = ScreenGrab(view).at(centre.x, centre.y);   // what the view is painted with
        view->setImage(&record->image);
        const wxBitmap* shown = view->shownBitmap();
        if (!shown)
            return wxRect();
        const wxRect at = centredIn(view, shown->GetSize());
        // Painted once the centre no longer shows the background.
        yieldUntil([&] {
            return ScreenGrab(view).at(at.x + at.width / 2, at.y + at.height / 2) != background;
        });
        settle();
        (void)log;
        return at;
    }

    // ImageMagick's reading of `file` after `operators`, flattened on the
    // view's background and reduced to `size` by box averaging.
    wxImage reference(const std::string& file, const std::string& operators, const wxSize& size)
    {
        char bg[64];
        std::snprintf(bg, sizeof bg, "rgb(%d,%d,%d)", background.Red(), background.Green(),
                      background.Blue());
        const std::string command = convert + " " + file + " " + operators +
                                    " +repage -background \"" + bg + "\" -flatten -filter Box -resize " +
                                    std::to_string(size.x) + "x" + std::to_string(size.y) +
                                    "! -depth 8 -strip ref.png";
        wxImage out;
        if (run(command))
            out = plainDecode("ref.png");
        return out;
    }

    TempDir dir;
    wxColour background;
    std::string convert;
    std::vector<std::unique_ptr<Photo>> records;
};

// Mean error of a few levels is what two box resamplers with different
// pixel alignment and rounding leave on a photograph (measured: about 1 to
// 2.5 here); a picture on its side, mirrored, with a tinted edge or with
// unconverted wide-gamut colours is ten or more off, or has many samples
// far off.
constexpr double meanTolerance = 3.5;
constexpr double farTolerance = 0.01;
// The resamplers' differences cancel out over a picture (measured: under 0.5
// either way); a 16-bit BMP left at 248 for white is 3 to 4 levels dark.
constexpr double biasTolerance = 1.5;

struct Variant
{
    std::string name;
    std::string make;        // shell command writing `name` (ImageMagick's, exiftool's)
    std::string refOps;      // ImageMagick operators giving what a person expects
    // The file ImageMagick reads for the reference, when not `name` itself:
    // the format's own decoder's output, for formats ImageMagick cannot read.
    std::string refFile = {};
};

TEST_F(PictureTest, EachVariantShowsWhatAPersonExpects)
{
    const std::string c = convert;
    std::vector<Variant> variants;
    for (int o = 1; o <= 8; ++o) {
        const std::string jpg = "o" + std::to_string(o) + ".jpg";
        variants.push_back({jpg,
                            "cp src.jpg " + jpg + " && exiftool -q -overwrite_original "
                            "-Orientation#=" + std::to_string(o) + " " + jpg,
                            "-auto-orient"});
        const std::string tif = "o" + std::to_string(o) + ".tif";
        static const char* const names[] = {"", "top-left", "top-right", "bottom-right",
                                            "bottom-left", "left-top", "right-top",
                                            "right-bottom", "left-bottom"};
        variants.push_back({tif,
                            c + " src.png -orient " + names[o] + " " + tif, "-auto-orient"});
    }
    variants.push_back({"transparent.gif", c + " cut.png transparent.gif", ""});
#if !defined(__SANITIZE_ADDRESS__)
    // Not under AddressSanitizer: the framework's XPM reader strips the
    // file's comments ("/* XPM */" included) with an overlapping strncpy,
    // which it stops on for a picture of this size.
    variants.push_back({"none.xpm", c + " cut.png -colors 64 none.xpm", ""});
#endif
    variants.push_back({"unassociated.tif",
                        c + " soft.png -define tiff:alpha=unassociated unassociated.tif", ""});
    variants.push_back({"alpha32.bmp", c + " soft.png BMP:alpha32.bmp", ""});
    variants.push_back({"deep.ppm", c + " src.png -depth 16 deep.ppm", ""});
    variants.push_back({"rgb565.bmp", c + " src.png -define bmp:subtype=RGB565 rgb565.bmp", ""});
    variants.push_back({"rgb555.bmp", c + " src.png -define bmp:subtype=RGB555 rgb555.bmp", ""});
    variants.push_back({"adobe.jpg", c + " src.png -profile srgb.icc -profile adobe.icc adobe.jpg",
                        "-profile srgb.icc"});
    variants.push_back({"p3.jpg", c + " src.png -profile srgb.icc -profile p3.icc p3.jpg",
                        "-profile srgb.icc"});
    variants.push_back({"iccp.png", c + " src.png -profile srgb.icc -profile adobe.icc iccp.png",
                        "-profile srgb.icc"});

    // JPEG XL, referred to djxl's decoding (upright, its profile kept in the PNG).
    const std::string djxl = " && djxl ";
    variants.push_back({"photo.jxl", "cjxl src.png photo.jxl" + djxl + "photo.jxl photo-jxl.png",
                        "", "photo-jxl.png"});
    variants.push_back({"lossless.jxl",
                        "cjxl -d 0 src.png lossless.jxl" + djxl + "lossless.jxl lossless-jxl.png",
                        "", "lossless-jxl.png"});
    variants.push_back({"fromjpeg.jxl",
                        "cjxl src.jpg fromjpeg.jxl" + djxl + "fromjpeg.jxl fromjpeg-jxl.png", "",
                        "fromjpeg-jxl.png"});
    variants.push_back({"alpha.jxl", "cjxl soft.png alpha.jxl" + djxl + "alpha.jxl alpha-jxl.png",
                        "", "alpha-jxl.png"});
    // Orientation 6 from the JPEG's Exif, against the JPEG turned upright.
    variants.push_back({"o6.jxl",
                        "cp src.jpg o6j.jpg && exiftool -q -overwrite_original -Orientation#=6 "
                        "o6j.jpg && cjxl o6j.jpg o6.jxl",
                        "-auto-orient", "o6j.jpg"});
    variants.push_back({"p3.jxl",
                        c + " src.png -profile srgb.icc -profile p3.icc p3-src.png && cjxl "
                        "p3-src.png p3.jxl" + djxl + "p3.jxl p3-jxl.png",
                        "-profile srgb.icc", "p3-jxl.png"});
    // Raw photographs as DNG: the camera's full-size JPEG preview, upright; a
    // preview too small, so LibRaw's development, turned by LibRaw, against dcraw_emu's
    // (camera white balance, sRGB); none at all.
    const std::string dng = std::string("/usr/bin/python3 ") + PHOTOVIEWER_SOURCE_DIR +
                            "/tests/make-dng.py src.png ";
    variants.push_back({"preview.dng", dng + "preview.dng --jpeg src.jpg --orientation 8",
                        "-rotate 270", "src.jpg"});
    // An RGB preview is not taken (see raw.h): developed.
    variants.push_back({"bitmap.dng",
                        dng + "bitmap.dng --orientation 3 && dcraw_emu -w -o 1 bitmap.dng", "",
                        "bitmap.dng.ppm"});
    variants.push_back({"developed.dng",
                        dng + "developed.dng --preview small --orientation 3 && "
                        "dcraw_emu -w -o 1 developed.dng",
                        "", "developed.dng.ppm"});
    variants.push_back({"mosaic.dng",
                        dng + "mosaic.dng --preview none && dcraw_emu -w -o 1 mosaic.dng", "",
                        "mosaic.dng.ppm"});

    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        ASSERT_TRUE(run(v.make)) << v.make;
        LogCapture log;
        Photo* record = nullptr;
        const wxRect at = show(wxString::FromUTF8(v.name), record, log);
        ASSERT_FALSE(at.IsEmpty());
        const ScreenGrab screen(view);
        const wxImage expected =
            reference(v.refFile.empty() ? v.name : v.refFile, v.refOps, at.GetSize());
        const Difference d = compare(screen, at, expected);
        if (d.mean >= meanTolerance && getenv("PICTURE_TEST_KEEP")) {
            wxImage seen(at.width, at.height);
            for (int y = 0; y < at.height; ++y)
                for (int x = 0; x < at.width; ++x) {
                    const wxColour px = screen.at(at.x + x, at.y + y);
                    seen.SetRGB(x, y, px.Red(), px.Green(), px.Blue());
                }
            seen.SaveFile(wxString("/tmp/seen-") + v.name + ".png", wxBITMAP_TYPE_PNG);
            expected.SaveFile(wxString("/tmp/want-") + v.name + ".png", wxBITMAP_TYPE_PNG);
        }
        EXPECT_LT(d.mean, meanTolerance) << v.name;
        EXPECT_LT(d.over32, farTolerance) << v.name;
        EXPECT_LT(std::fabs(d.bias), biasTolerance) << v.name;
        EXPECT_TRUE(log.entries.empty()) << log.dump();
        std::printf("%-18s %3dx%-3d mean %.2f far %.4f bias %+.2f\n", v.name.c_str(), at.width,
                    at.height, d.mean, d.over32, d.bias);
    }
}

// A JPEG with one more segment right after its start.
void withSegment(const char* from, const char* to, unsigned char marker, const std::string& body)
{
    const std::string jpeg = readFile(from);
    std::string segment = {char(0xff), char(marker), char((body.size() + 2) >> 8),
                           char((body.size() + 2) & 0xff)};
    segment += body;
    std::ofstream(to, std::ios::binary) << jpeg.substr(0, 2) << segment << jpeg.substr(2);
}

TEST_F(PictureTest, UntaggedSrgbAndDamagedPicturesAreExactlyAsDecoded)
{
    const std::string c = convert;
    ASSERT_TRUE(run(c + " src.png -profile srgb.icc srgb.jpg"));
    ASSERT_TRUE(run(c + " src.png -profile srgb.icc srgb-profile.png"));
    ASSERT_TRUE(run(c + " src.png -set colorspace sRGB -intent perceptual srgb-chunk.png"));
    ASSERT_TRUE(run(c + " src.png -define png:exclude-chunks=gAMA,cHRM plain.png"));
    ASSERT_TRUE(run(std::string("cp ") + knownIncorrect + " known-incorrect.png"));
    // Exif whose first directory lies past its end; a profile of junk.
    withSegment("src.jpg", "bad-exif.jpg", 0xe1,
                std::string("Exif\0\0MM\0\x2a\x7f\xff\xff\xf0", 14) + std::string(40, 'x'));
    withSegment("src.jpg", "bad-icc.jpg", 0xe2,
                std::string("ICC_PROFILE\0\x01\x01", 14) + std::string("\0\0\x01\0", 4) +
                    std::string(252, '\x5a'));
    withSegment("src.jpg", "bad-icc-count.jpg", 0xe2,
                std::string("ICC_PROFILE\0\x02\x01", 14) + readFile("adobe.icc"));

    for (const char* name : {"src.png", "src.jpg", "plain.png", "srgb.jpg", "srgb-profile.png",
                             "srgb-chunk.png", "known-incorrect.png", "bad-exif.jpg",
                             "bad-icc.jpg", "bad-icc-count.jpg"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        const Photo record(0, "nom", name, "lieu", "date", "theme");
        EXPECT_TRUE(samePixels(record.image, plainDecode(name)));
        EXPECT_TRUE(log.entries.empty()) << log.dump();
    }
}

TEST_F(PictureTest, AWarningAboutRealDamageStillReachesTheLog)
{
    // A text chunk whose checksum is wrong: libpng warns and decodes the rest.
    ASSERT_TRUE(run(convert + " src.png -define png:exclude-chunks=all plain.png"));
    const std::string png = readFile("plain.png");
    ASSERT_GT(png.size(), 33u);
    const std::string chunk = std::string("\0\0\0\x05tEXtab\0cd", 13) + "XXXX";
    std::ofstream("damaged.png", std::ios::binary) << png.substr(0, 33) << chunk << png.substr(33);
    LogCapture log;
    const Photo record(0, "nom", "damaged.png", "lieu", "date", "theme");
    EXPECT_TRUE(record.image.IsOk());
    bool warned = false;
    for (const LogCapture::Entry& e : log.entries)
        warned = warned || (e.level == wxLOG_Warning && e.text.Contains("CRC"));
    EXPECT_TRUE(warned) << log.dump();
}

TEST_F(PictureTest, APngWithGammaIsShownInSrgb)
{
    // A Macintosh-era PNG: gAMA 1/1.8, no colour profile.
    ASSERT_TRUE(run(convert + " src.png -define png:exclude-chunks=gAMA,cHRM,sRGB,iCCP g.png"));
    std::string png = readFile("g.png");
    ASSERT_GT(png.size(), 33u);
    const unsigned char gama[] = {0, 0, 0, 4, 'g', 'A', 'M', 'A', 0, 0, 0xd9, 0x04};   // 55556
    std::string chunk(reinterpret_cast<const char*>(gama), sizeof gama);
    const unsigned long crc = crc32(0, gama + 4, 8);
    chunk += std::string{char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    std::ofstream("gamma.png", std::ios::binary) << png.substr(0, 33) << chunk << png.substr(33);

    LogCapture log;
    Photo* record = nullptr;
    const wxRect at = show("gamma.png", record, log);
    ASSERT_FALSE(at.IsEmpty());
    // What a person expects: each level decoded with exponent 1.8, encoded for sRGB.
    wxImage expected = reference("g.png", "", at.GetSize());
    ASSERT_TRUE(expected.IsOk());
    wxImage plain = expected.Copy();
    unsigned char* p = expected.GetData();
    for (int i = 0; i < expected.GetWidth() * expected.GetHeight() * 3; ++i) {
        const double linear = std::pow(p[i] / 255.0, 1.8);
        const double srgb = linear <= 0.0031308 ? 12.92 * linear
                                                : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
        p[i] = static_cast<unsigned char>(std::lround(255 * srgb));
    }
    const ScreenGrab screen(view);
    const Difference d = compare(screen, at, expected);
    EXPECT_LT(d.mean, meanTolerance);
    EXPECT_LT(d.over32, farTolerance);
    // The test tells: the unconverted picture is far from it.
    EXPECT_GT(compare(screen, at, plain).mean, 2 * meanTolerance);
    EXPECT_TRUE(log.entries.empty()) << log.dump();
}

// A profile whose colorants are at the limit the converter accepts, made by
// tests/hostile/make-colorant-png: bright pixels saturate, none wraps round.
TEST(PictureColour, ExtremeColorantsOfAPngProfileSaturate)
{
    LogCapture log;
    wxImage image;
    ASSERT_EQ(loadPicture(image, wxString::FromUTF8(PHOTOVIEWER_SOURCE_DIR
                                                    "/fuzz/regressions/png-colorant-overflow.png")),
              PictureLoad::decoded);
    ASSERT_EQ(image.GetSize(), wxSize(4, 2));
    const unsigned char channels[8][3] = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0}, {0, 255, 0},
                                          {0, 0, 255}, {255, 255, 0},   {255, 0, 255}, {0, 255, 255}};
    for (int i = 0; i < 8; ++i) {
        const int x = i % 4, y = i / 4;
        const bool lit = channels[i][0] || channels[i][1] || channels[i][2];
        EXPECT_EQ(image.GetRed(x, y), lit ? 255 : 0) << i;
        // The profile's fixed-point colorants leave the identity row a few
        // thousandths off, which the large rows beside it magnify.
        EXPECT_NEAR(image.GetGreen(x, y), channels[i][1], 3) << i;
        EXPECT_EQ(image.GetBlue(x, y), 0) << i;
    }
    EXPECT_TRUE(log.entries.empty()) << log.dump();
}

// A profile whose matrix scales every level by 16 or more: each channel
// lit saturates at 255, none turns dark (Little CMS's 8-bit transform
// overflowed there and made white black).
TEST(PictureColour, AProfileThatScalesWhiteKeepsItWhite)
{
    for (const char* name : {"png-white-scaled-16.png", "png-white-scaled-100.png"}) {
        LogCapture log;
        wxImage image;
        ASSERT_EQ(loadPicture(image, wxString::FromUTF8(PHOTOVIEWER_SOURCE_DIR "/fuzz/regressions/") +
                                         name),
                  PictureLoad::decoded) << name;
        ASSERT_EQ(image.GetSize(), wxSize(4, 2)) << name;
        const unsigned char channels[8][3] = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0}, {0, 255, 0},
                                              {0, 0, 255}, {255, 255, 0},   {255, 0, 255}, {0, 255, 255}};
        for (int i = 0; i < 8; ++i) {
            const int x = i % 4, y = i / 4;
            const unsigned char got[3] = {image.GetRed(x, y), image.GetGreen(x, y),
                                          image.GetBlue(x, y)};
            for (int c = 0; c < 3; ++c) {
                // The profile's fixed-point colorants leave the matrix's
                // zeros a few thousandths off, which the scale magnifies.
                if (channels[i][c] != 0)
                    EXPECT_EQ(got[c], 255) << name << " " << i << " " << c;
                else
                    EXPECT_LT(got[c], 32) << name << " " << i << " " << c;
            }
        }
        EXPECT_TRUE(log.entries.empty()) << log.dump();
    }
}

}  // namespace
