// HEIF, HEIC, AVIF and WebP files as phones, cameras and sites write them,
// made here from one photograph with Debian's encoders (heif-enc, avifenc,
// cwebp, img2webp), loaded as the catalogue loads them and compared with
// what each library's own command-line decoder (heif-convert, dwebp) gives,
// brought to sRGB with ImageMagick: within the picture table's tolerances.
// Damaged and truncated files give one report and no crash.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <wx/mstream.h>

#include "load/loadpicture.h"
#include "picture/handlers.h"
#include "picture/colour/codedcolour.h"
#include "testutil.h"

namespace {

// Drives command-line encoders to make picture files, loads them through the catalogue's loader
// and measures the result against a reference. The fixture first makes the PNG, JPEG and ICC files
// that the tests' commands read, so no test needs another's output. One test accepts files within
// the tolerances, the next shows that these tolerances reject wrong colour and a wrong turn, and
// others ask for equal bytes, for tone-mapped values or for a single error. The log and descriptor
// 2 are caught around loads, because a good file has to load in silence. The last test calls the
// image handlers directly from several threads.
const char* const photo = "/usr/lib/python3/dist-packages/skimage/data/chelsea.png";

std::string convertTool()
{
    // The Q16 build holds 16 bits a sample, which the PQ and HLG test needs for its 65535-level
    // PPM. Without it, whatever convert the PATH gives is used.
    return access("/usr/bin/convert-im6.q16", X_OK) == 0 ? "/usr/bin/convert-im6.q16" : "convert";
}

// True when the shell ends with status 0, so a chain joined with && fails as soon as one of its
// steps does, and a tool that isn't installed counts as a failure too.
bool run(const std::string& command)
{
    // The parentheses put the whole chain under the redirection; without them only its last
    // command would be silenced.
    return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
}

// A file that can't be opened gives an empty string, not an error, so callers that depend on the
// contents have to check the size.
std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads a reference PNG without any of the loader under test. A failure shows as an image that
// isn't OK, which the callers assert on or compare() turns into a failing Difference.
wxImage plainDecode(const wxString& name)
{
    // Keeps what wxWidgets would log about the reference out of a LogCapture that the caller may
    // have open, as the tone-mapping test does when it reads coded8.png.
    wxLogNull quiet;
    wxImage image;
    image.LoadFile(name, wxBITMAP_TYPE_PNG);
    return image;
}

// The picture table's tolerances (tests/picture_test.cpp): mean error per
// channel, the share of samples more than 32 levels off, the mean signed
// error.
constexpr double meanTolerance = 3.5;
// A share, not a count: a 420x280 picture has 352,800 samples, so fewer than 3,528 may be far off.
// It catches a small badly wrong area that the mean would hide.
constexpr double farTolerance = 0.01;
// Catches an even shift that the mean lets through: a picture 2 levels too bright all over has a
// mean error of 2, under 3.5, but a bias of 2, over 1.5.
constexpr double biasTolerance = 1.5;

// What compare() measures. The initial values lie beyond the three tolerances, so pictures that
// can't be compared fail a check for likeness without a separate test.
struct Difference
{
    double mean = 1e9;
    double over32 = 1;
    double bias = 1e9;
};

// Both pictures over the same grey, as the view shows a picture with alpha.
Difference compare(const wxImage& got, const wxImage& want)
{
    Difference d;
    // The loops below read both pictures at the same coordinates, so a missing picture or another
    // size has to leave here.
    if (!got.IsOk() || !want.IsOk() || got.GetSize() != want.GetSize())
        return d;
    // A sample laid over grey 128: level 200 at alpha 51 becomes (200 * 51 + 128 * 204) / 255 =
    // 142.4. At alpha 0 the result is 128 whatever the colour, so colours nobody can see don't
    // count as errors.
    const auto over = [](const wxImage& im, int x, int y, int c) {
        const int v = c == 0 ? im.GetRed(x, y) : c == 1 ? im.GetGreen(x, y) : im.GetBlue(x, y);
        const int a = im.HasAlpha() ? im.GetAlpha(x, y) : 255;
        return (v * a + 128 * (255 - a)) / 255.0;
    };
    double sum = 0, signedSum = 0;
    long far = 0, n = 0;
    for (int y = 0; y < got.GetHeight(); ++y)
        for (int x = 0; x < got.GetWidth(); ++x)
            for (int c = 0; c < 3; ++c) {
                // Signed, got minus want: a positive bias means the loaded picture is too bright.
                const double e = over(got, x, y, c) - over(want, x, y, c);
                sum += std::fabs(e);
                signedSum += e;
                // Adds 1 when the comparison holds; an error of exactly 32 isn't far.
                far += std::fabs(e) > 32;
                ++n;
            }
    d.mean = sum / double(n);
    d.over32 = double(far) / double(n);
    d.bias = signedSum / double(n);
    return d;
}

// What the libraries write on standard error themselves while it exists.
class StderrCapture
{
public:
    // Works on the descriptor, not on a C++ stream, so it also catches what C libraries print. The
    // old descriptor 2 is duplicated here, before the body replaces it, because it couldn't be
    // recovered afterwards.
    StderrCapture() : memory(memfd_create("stderr", 0)), saved(dup(2))
    {
        // Text buffered before the capture goes to the real standard error, not into the memory
        // file.
        std::fflush(stderr);
        dup2(memory, 2);
    }
    ~StderrCapture()
    {
        // Buffered text has to reach the memory file before descriptor 2 is given back, or it
        // would come out on the real standard error.
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        close(memory);
    }
    // A copy would restore and close the same descriptors a second time.
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text() const
    {
        // Without this, text still in the C library's buffer would be missing from the result.
        std::fflush(stderr);
        std::string all;
        char buffer[4096];
        ssize_t got;
        // Descriptor 2 is a duplicate of `memory` and shares its file position, which stands at
        // the end after a write. Reading at an explicit offset starts from the first byte and
        // leaves that position alone for later writes.
        while ((got = pread(memory, buffer, sizeof buffer, off_t(all.size()))) > 0)
            all.append(buffer, std::size_t(got));
        return all;
    }

private:
    int memory;
    int saved;
};

// Writes the two profiles that the ImageMagick commands name. Both have the same curve and white,
// so a conversion between them changes the primaries and nothing else.
void saveProfiles()
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    // The order lcms2 expects for curve type 4: exponent, scale, offset, slope of the straight
    // part, and the input where the curve takes over. An input of 0.02 lies below 0.04045 and
    // gives 0.02 / 12.92 = 0.0015.
    const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* trc = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    const cmsCIExyYTRIPLE p3 = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    // One curve serves the three channels, so it is freed once, after the profile has been saved.
    cmsToneCurve* curves[3] = {trc, trc, trc};
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE wide = cmsCreateRGBProfile(&d65, &p3, curves);
    cmsSaveProfileToFile(srgb, "srgb.icc");
    cmsSaveProfileToFile(wide, "p3.icc");
    cmsCloseProfile(srgb);
    cmsCloseProfile(wide);
    cmsFreeToneCurve(trc);
}

class HeifWebpTest : public testing::Test
{
protected:
    // The order matters: the profiles are written before the commands that apply them, and src.png
    // before what is made from it. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        convert = convertTool();
        saveProfiles();
        // The exclamation mark forces exactly 420x280 whatever the photo's proportions, and the
        // tests rely on that size. -strip removes any profile, so the profiles applied below start
        // from an untagged picture.
        ASSERT_TRUE(run(convert + " " + photo + " -resize 420x280! -strip src.png"));
        ASSERT_TRUE(run(convert + " src.png -quality 92 src.jpg"));
        // A soft alpha ramp, and the photo's pixels in Display P3, untagged and tagged.
        ASSERT_TRUE(run(convert + " src.png \\( -size 280x420 gradient:white-black -rotate 90 \\) "
                                  "-alpha off -compose copy_opacity -composite soft.png"));
        // On an untagged picture the first -profile merely labels the pixels as sRGB; the second
        // converts them to P3. -strip then drops the label and keeps the converted pixels.
        ASSERT_TRUE(run(convert + " src.png -profile srgb.icc -profile p3.icc -strip p3-bare.png"));
        ASSERT_TRUE(run(convert + " src.png -profile srgb.icc -profile p3.icc p3-tagged.png"));
    }

    TempDir dir;
    std::string convert;
};

// One file to make and what must come out of it. The commands start from the fixture's files, so
// rows can be added, removed or reordered freely.
struct Row
{
    // Also the label in failure messages and in the printed table.
    std::string name;
    std::string make;      // writes `name`
    std::string decode;    // the library's own decoder: writes ref0.png
    std::string toSrgb;    // ImageMagick operators bringing ref0.png to sRGB
    // The size as shown, after any turn: a 420x280 source with a quarter turn is expected as
    // 280x420.
    int width, height;
    bool alpha;
};

// For each row: make the file, let the reference decoder write ref0.png, bring that to 8-bit sRGB
// as ref.png, then load the file and compare. Size and alpha are checked apart from the pixels, so
// a failure tells which of them went wrong.
TEST_F(HeifWebpTest, EachFileShowsWhatItsLibrarysDecoderGivesInSrgb)
{
    // Serves the AVIF rows as well as the HEIC ones.
    const auto heif = [](const std::string& f) { return "heif-convert " + f + " ref0.png"; };
    const auto webp = [](const std::string& f) { return "dwebp " + f + " -o ref0.png"; };
    // An untagged reference is labelled P3 by the first operator, one that carries a profile is
    // converted from it; either way the pixels are P3 when the second operator takes them to sRGB.
    const std::string fromP3 = "-profile p3.icc -profile srgb.icc";
    std::vector<Row> rows = {
        {"photo.heic", "heif-enc -q 85 -p preset=ultrafast src.png -o photo.heic", heif("photo.heic"), "", 420, 280,
         false},
        {"alpha.heic", "heif-enc -q 85 -p preset=ultrafast soft.png -o alpha.heic", heif("alpha.heic"), "", 420, 280,
         true},
        {"p3.heic", "heif-enc -q 85 -p preset=ultrafast p3-tagged.png -o p3.heic", heif("p3.heic"), fromP3, 420, 280,
         false},
        {"photo.avif", "avifenc -s 10 src.png photo.avif", heif("photo.avif"), "", 420, 280, false},
        {"alpha.avif", "avifenc -s 10 soft.png alpha.avif", heif("alpha.avif"), "", 420, 280, true},
        {"ten-bit.avif", "avifenc -s 10 -d 10 src.png ten-bit.avif", heif("ten-bit.avif"), "", 420,
         280, false},
        {"twelve-bit.avif", "avifenc -s 10 -d 12 src.png twelve-bit.avif", heif("twelve-bit.avif"),
         "", 420, 280, false},
        // Display P3 given by code points (nclx), and by an ICC profile.
        {"p3-nclx.avif", "avifenc -s 10 --cicp 12/13/6 p3-bare.png p3-nclx.avif",
         heif("p3-nclx.avif"), fromP3, 420, 280, false},
        {"p3-icc.avif", "avifenc -s 10 p3-tagged.png p3-icc.avif", heif("p3-icc.avif"), fromP3, 420,
         280, false},
        // The container's rotation (a quarter turn anticlockwise) and mirroring.
        {"irot.avif", "avifenc -s 10 --irot 1 src.png irot.avif", heif("irot.avif"), "", 280, 420,
         false},
        {"imir.avif", "avifenc -s 10 --imir 1 src.png imir.avif", heif("imir.avif"), "", 420, 280,
         false},
        {"irot-imir.avif", "avifenc -s 10 --irot 3 --imir 0 src.png irot-imir.avif",
         heif("irot-imir.avif"), "", 280, 420, false},
        // A camera's JPEG on its side: avifenc turns its Exif Orientation 6
        // into irot and keeps the Exif, which must not turn it again.
        {"exif6.avif", "cp src.jpg exif6.jpg && exiftool -q -overwrite_original -Orientation#=6 "
                       "exif6.jpg && avifenc -s 10 exif6.jpg exif6.avif",
         heif("exif6.avif"), "", 280, 420, false},
        // Tiles as phones write them (heif-enc writes no grid; avifenc does).
        {"grid.avif", "avifenc -s 10 --grid 2x2 src.png grid.avif", heif("grid.avif"), "", 420, 280,
         false},
        {"lossy.webp", "cwebp -quiet -q 85 src.png -o lossy.webp", webp("lossy.webp"), "", 420,
         280, false},
        {"lossless.webp", "cwebp -quiet -lossless src.png -o lossless.webp", webp("lossless.webp"),
         "", 420, 280, false},
        {"alpha.webp", "cwebp -quiet -q 85 soft.png -o alpha.webp", webp("alpha.webp"), "", 420,
         280, true},
        {"p3.webp", "cwebp -quiet -metadata icc p3-tagged.png -o p3.webp", webp("p3.webp"), fromP3,
         420, 280, false},
        // An animation: its first frame.
        {"anim.webp", "img2webp -loop 0 -lossy soft.png -d 200 src.png -o anim.webp",
         "webpmux -get frame 1 anim.webp -o first.webp && dwebp first.webp -o ref0.png", "", 420,
         280, true},
    };

    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(run(r.make)) << r.make;
        // The previous row's references are removed first. Otherwise a decoder that writes nothing
        // under this name would leave the old picture to be compared.
        ASSERT_TRUE(run("rm -f ref0.png ref.png && " + r.decode)) << r.decode;
        // Ten- and twelve-bit files may give a reference with 16 bits a sample; wxImage holds 8,
        // so the reduction is done here for all rows alike.
        ASSERT_TRUE(run(convert + " ref0.png " + r.toSrgb + " -depth 8 ref.png"));
        const wxImage want = plainDecode("ref.png");
        ASSERT_TRUE(want.IsOk());

        // Opened after the reference has been read, so it holds what this load reports.
        LogCapture log;
        wxImage got;
        std::string stray;
        {
            // The inner block gives standard error back before the checks that follow. The text
            // has to be taken inside it, since the destructor closes the memory file.
            const StderrCapture err;
            EXPECT_EQ(loadPicture(got, wxString::FromUTF8(r.name)), PictureLoad::decoded);
            stray = err.text();
        }
        ASSERT_TRUE(got.IsOk()) << log.dump();
        EXPECT_EQ(got.GetSize(), wxSize(r.width, r.height));
        EXPECT_EQ(got.HasAlpha(), r.alpha);
        const Difference d = compare(got, want);
        EXPECT_LT(d.mean, meanTolerance);
        EXPECT_LT(d.over32, farTolerance);
        EXPECT_LT(std::fabs(d.bias), biasTolerance);
        // A good file must leave nothing in the log, and below, nothing on standard error.
        EXPECT_TRUE(log.entries.empty()) << log.dump();
        EXPECT_EQ(stray, "");
        // Shows how much room is left under each tolerance even when the row passes.
        std::printf("%-16s mean %.2f far %.4f bias %+.2f\n", r.name.c_str(), d.mean, d.over32,
                    d.bias);
    }
}

// The counterpart of the table above: pictures that are wrong on purpose must fall outside the
// limits, or passing them would prove little.
TEST_F(HeifWebpTest, TheTestTellsUnconvertedColourAndAnUnturnedPicture)
{
    // The tolerances catch what a missing conversion or turn would leave:
    // the P3 pixels taken as sRGB, the picture as stored.
    ASSERT_TRUE(run("avifenc -s 10 --cicp 1/13/6 p3-bare.png bare.avif"));
    ASSERT_TRUE(run("avifenc -s 10 --cicp 12/13/6 p3-bare.png p3.avif"));
    ASSERT_TRUE(run(convert + " p3-bare.png " + "-profile p3.icc -profile srgb.icc -depth 8 ref.png"));
    wxImage bare, converted;
    LogCapture log;
    loadPicture(bare, "bare.avif");
    loadPicture(converted, "p3.avif");
    const wxImage want = plainDecode("ref.png");
    EXPECT_LT(compare(converted, want).mean, meanTolerance);
    // Combines both measures, with a 1 % share of far samples weighing as much as one level of
    // mean error: a mean of 2.0 with 2 % far gives 4.0, over 3.5.
    EXPECT_GT(compare(bare, want).mean + 100 * compare(bare, want).over32, meanTolerance);

    // A half turn keeps the size at 420x280. With a quarter turn compare() would stop at the sizes
    // and never look at the pixels.
    ASSERT_TRUE(run("avifenc -s 10 --irot 2 src.png half.avif"));
    wxImage turned;
    loadPicture(turned, "half.avif");
    const wxImage upright = plainDecode("src.png");
    EXPECT_GT(compare(turned, upright).mean, 4 * meanTolerance);
    // Half turns are the same in both directions, so this needs no assumption about which way the
    // container counts.
    EXPECT_LT(compare(turned, upright.Rotate180()).mean, meanTolerance);
    EXPECT_TRUE(log.entries.empty()) << log.dump();
}

TEST_F(HeifWebpTest, SrgbAndUntaggedPicturesAreExactlyAsTheLibraryDecodesThem)
{
    // Lossless files: the library's decoding is the source's pixels.
    ASSERT_TRUE(run("cwebp -quiet -lossless src.png -o same.webp"));
    ASSERT_TRUE(run(convert + " src.png -profile srgb.icc srgb-tagged.png"));
    ASSERT_TRUE(run("cwebp -quiet -lossless -metadata icc srgb-tagged.png -o srgb.webp"));
    const wxImage source = plainDecode("src.png");
    for (const char* name : {"same.webp", "srgb.webp"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        wxImage got;
        loadPicture(got, name);
        ASSERT_TRUE(got.IsOk());
        EXPECT_TRUE(std::equal(got.GetData(), got.GetData() + std::ptrdiff_t{3} * 420 * 280, source.GetData()));
        EXPECT_TRUE(log.entries.empty()) << log.dump();
    }
    // Coded as sRGB (BT.709 primaries, sRGB transfer): heif-convert's pixels exactly.
    ASSERT_TRUE(run("avifenc -s 10 --cicp 1/13/6 src.png srgb.avif && heif-convert srgb.avif ref0.png"));
    const wxImage want = plainDecode("ref0.png");
    LogCapture log;
    wxImage got;
    loadPicture(got, "srgb.avif");
    ASSERT_TRUE(got.IsOk() && want.IsOk());
    EXPECT_TRUE(std::equal(got.GetData(), got.GetData() + std::ptrdiff_t{3} * 420 * 280, want.GetData()));
}

// BT.2100 PQ and HLG pictures made from the photo, its white at three times
// the reference white (609 cd/m², highlights as HDR photos hold them) or at
// 60 % of HLG's scene light: what the tone curve makes of each pixel, worked
// out here from the photo with the curve's own functions.
TEST_F(HeifWebpTest, PqAndHlgPicturesAreToneMappedToSrgb)
{
    const wxImage source = plainDecode("src.png");
    ASSERT_TRUE(source.IsOk());
    const int w = source.GetWidth(), h = source.GetHeight();
    // Filled from code 9, the BT.2020 primaries that the AVIF files below declare with --cicp 9.
    Chromaticities bt2020{};
    ASSERT_TRUE(primariesOf(9, bt2020));
    // Row by column: to709 takes linear BT.2020 light to linear sRGB, to2020 takes it back. Both
    // work on light, never on coded values.
    double to709[3][3], to2020[3][3];
    ASSERT_TRUE(matrixToSrgb(bt2020, to709));
    // The inverse, from the same arithmetic: BT.709 in BT.2020's terms.
    {
        const double* m = &to709[0][0];
        // The determinant, expanded along the first row, with the nine values taken row by row.
        const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                           m[2] * (m[3] * m[7] - m[4] * m[6]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // Row and column change places because an inverse uses the transposed cofactors,
                // and stepping round modulo 3 gives each its sign. For r = 0, c = 1 the rows are 2
                // and 0 and the columns 1 and 2, which is the negated minor.
                const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
                to2020[r][c] =
                    (to709[r1][c1] * to709[r2][c2] - to709[r1][c2] * to709[r2][c1]) / det;
            }
    }
    // sRGB level to linear light: 128 gives about 0.216, not 0.5.
    const auto decode = [](int v) {
        const double e = v / 255.0;
        return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
    };
    const auto encode = [](double l) {
        // Light above sRGB's white becomes white. This clipping is what `untoned` relies on, and
        // it keeps the result within a byte.
        l = std::clamp(l, 0.0, 1.0);
        return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    };
    // The coded value of a light: PQ's own inverse, HLG's found by bisection.
    const auto hlgCode = [](double scene) {
        // Works because hlgToScene rises with its argument. Forty halvings leave an interval of
        // about 1e-12, far finer than the 1/1023 step the result is rounded to.
        double lo = 0, hi = 1;
        for (int i = 0; i < 40; ++i)
            (hlgToScene((lo + hi) / 2) < scene ? lo : hi) = (lo + hi) / 2;
        return (lo + hi) / 2;
    };
    const struct
    {
        const char* name;
        Curve curve;
        int code;            // H.273 transfer characteristics
        double brightness;   // the photo's white: relative light (PQ), scene light (HLG)
    } curves[] = {{"pq", Curve::pq, 16, 3.0}, {"hlg", Curve::hlg, 18, 0.6}};
    for (const auto& k : curves) {
        SCOPED_TRACE(k.name);
        const bool pq = k.curve == Curve::pq;
        // Light in the unit that `brightness` uses: for PQ a multiple of the reference white, so
        // 609 / 203 = 3; for HLG the scene light itself.
        const auto relative = [pq](double e) {
            return pq ? pqToNits(e) / hdrReferenceWhite : hlgToScene(e);
        };
        std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n65535\n";
        // `expected` gets the tone curve, `untoned` the same light merely clipped, as proof that
        // the curve makes a visible difference.
        wxImage expected(w, h), untoned(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double lin[3] = {decode(source.GetRed(x, y)), decode(source.GetGreen(x, y)),
                                       decode(source.GetBlue(x, y))};
                int codes[3];
                for (int r = 0; r < 3; ++r) {
                    // BT.709 lies inside BT.2020, so a negative value could only come from
                    // rounding; it is cut off before it reaches the transfer function.
                    const double wide = k.brightness *
                                        std::max(0.0, to2020[r][0] * lin[0] + to2020[r][1] * lin[1] +
                                                          to2020[r][2] * lin[2]);
                    // 10 bits, as the file holds them.
                    const double e = pq ? nitsToPq(wide * hdrReferenceWhite) : hlgCode(wide);
                    codes[r] = int(std::lround(e * 1023));
                    // Spreads 10 bits over 16 by repeating the top ones, so that 1023 becomes
                    // 65535 and 512 becomes 32800. Scaling back to 10 bits then returns the same
                    // code.
                    const int v = codes[r] * 64 + codes[r] / 16;
                    // A PPM with more than 255 levels stores the high byte first.
                    ppm += char(v >> 8);
                    ppm += char(v & 0xff);
                }
                // Taken from the rounded codes, since those are what the file holds. The brightest
                // channel sets the gain for all three.
                const double top = *std::max_element(codes, codes + 3) / 1023.0;
                // Black has no light to divide by, so its gain is 1.
                const double gain = relative(top) > 0 ? displayLight(k.curve, top) / relative(top) : 1;
                const auto level = [&](double light) {
                    return static_cast<unsigned char>(std::lround(255 * encode(light)));
                };
                // One gain for the three channels keeps their proportions. As it is a plain
                // factor, it can be applied to the photo's own sRGB light, with no need to go
                // through BT.2020 and back.
                expected.SetRGB(x, y, level(gain * k.brightness * lin[0]),
                                level(gain * k.brightness * lin[1]),
                                level(gain * k.brightness * lin[2]));
                untoned.SetRGB(x, y, level(k.brightness * lin[0]), level(k.brightness * lin[1]),
                               level(k.brightness * lin[2]));
            }
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // convert opens it.
        std::ofstream("hdr.ppm", std::ios::binary) << ppm;
        // Leaves out the PNG's own colour description; the code points given to avifenc are then
        // the one statement of what the values mean.
        ASSERT_TRUE(
            run(convert + " hdr.ppm -depth 16 -define png:exclude-chunks=gAMA,cHRM,sRGB hdr.png"));
        // Lossless with matrix code 0 stores the RGB values themselves, so the codes computed
        // above are the codes in the file.
        ASSERT_TRUE(run("rm -f hdr.avif && avifenc -s 10 -l -d 10 --cicp 9/" +
                        std::to_string(k.code) + "/0 hdr.png hdr.avif"));

        LogCapture log;
        wxImage got;
        loadPicture(got, "hdr.avif");
        ASSERT_TRUE(got.IsOk()) << log.dump();
        const Difference d = compare(got, expected);
        EXPECT_LT(d.mean, meanTolerance);
        EXPECT_LT(d.over32, farTolerance);
        EXPECT_LT(std::fabs(d.bias), biasTolerance);
        // Without the tone curve (the light only clipped at sRGB's white) it
        // would be far from it; shown as coded, farther still.
        EXPECT_GT(compare(untoned, expected).mean, 2 * meanTolerance);
        // heif-convert doesn't undo the transfer curve, so this picture is the coded values taken
        // as if they were sRGB.
        ASSERT_TRUE(run("heif-convert hdr.avif coded.png && " + convert +
                        " coded.png -depth 8 coded8.png"));
        EXPECT_GT(compare(plainDecode("coded8.png"), expected).mean, 4 * meanTolerance);
        EXPECT_TRUE(log.entries.empty()) << log.dump();
        std::printf("%-16s mean %.2f far %.4f bias %+.2f\n", k.name, d.mean, d.over32, d.bias);
    }
}

// A deeper picture that its container mirrors (libheif mirrors only 8-bit
// planes), alone or after a quarter turn: shown as the 8-bit file of the
// same photo with the same boxes is shown by libheif's own turn, and as the
// deeper file without them, turned by hand.
TEST_F(HeifWebpTest, DeeperMirroredPicturesAreTurnedAsTheirContainerSays)
{
    ASSERT_TRUE(run(convert + " src.png -depth 16 src16.png"));
    ASSERT_TRUE(run("heif-enc -q 85 -p preset=ultrafast src.png -o eight.heic"));
    ASSERT_TRUE(run("heif-enc -b 10 -q 85 -p preset=ultrafast src16.png -o ten.heic"));
    const std::string turn = "/usr/bin/python3 " PHOTOVIEWER_SOURCE_DIR "/tests/make-heif-turn.py ";
    const struct
    {
        const char* name;
        std::string boxes;     // make-heif-turn.py's, and avifenc's
        std::string avifenc;
        bool onItsSide;
        bool leftRight;        // the mirror's exchange
    } cases[] = {{"mirrored", "--imir 1", "--imir 1", false, true},
                 {"turned then mirrored", "--irot 1 --imir 0", "--irot 1 --imir 0", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(turn + "eight.heic eight-t.heic " + c.boxes));
        ASSERT_TRUE(run(turn + "ten.heic ten-t.heic " + c.boxes));
        ASSERT_TRUE(run("rm -f t8.avif t10.avif p10.avif && avifenc -s 10 " + c.avifenc +
                        " src.png t8.avif && avifenc -s 10 -d 10 " + c.avifenc +
                        " src.png t10.avif && avifenc -s 10 -d 10 src.png p10.avif"));
        const struct
        {
            const char* deep;
            const char* plain;   // the same deeper picture, without the boxes
            std::string eight;   // libheif's own turn of the 8-bit file: writes ref0.png
        } files[] = {{"ten-t.heic", "ten.heic", "heif-convert eight-t.heic ref0.png"},
                     {"t10.avif", "p10.avif", "heif-convert t8.avif ref0.png"}};
        for (const auto& f : files) {
            SCOPED_TRACE(f.deep);
            ASSERT_TRUE(run("rm -f ref0.png && " + f.eight));
            const wxImage eight = plainDecode("ref0.png");
            LogCapture log;
            wxImage got, plain;
            EXPECT_EQ(loadPicture(got, f.deep), PictureLoad::decoded);
            EXPECT_EQ(loadPicture(plain, f.plain), PictureLoad::decoded);
            ASSERT_TRUE(got.IsOk() && plain.IsOk() && eight.IsOk()) << log.dump();
            EXPECT_EQ(got.GetSize(), c.onItsSide ? wxSize(280, 420) : wxSize(420, 280));
            const wxImage byHand = (c.onItsSide ? plain.Rotate90(false) : plain).Mirror(c.leftRight);
            const Difference fromHand = compare(got, byHand);
            EXPECT_LT(fromHand.mean, 0.01);
            const Difference fromEight = compare(got, eight);
            EXPECT_LT(fromEight.mean, meanTolerance);
            EXPECT_LT(fromEight.over32, farTolerance);
            EXPECT_LT(std::fabs(fromEight.bias), biasTolerance);
            // Left unturned, or turned the other way, it would be far from both.
            EXPECT_GT(compare(got, (c.onItsSide ? plain.Rotate90(false) : plain)).mean, 4 * meanTolerance);
            EXPECT_TRUE(log.entries.empty()) << log.dump();
        }
    }
}

// Each kind of file is cut at four lengths and overwritten once. A cut file must give no picture
// and one error; an overwritten one may still decode, because the damage can fall on pixel data.
TEST_F(HeifWebpTest, DamagedAndTruncatedFilesGiveOneReportAndNoCrash)
{
    ASSERT_TRUE(run("heif-enc -q 85 -p preset=ultrafast soft.png -o a.heic"));
    ASSERT_TRUE(run("avifenc -s 10 src.png a.avif"));
    ASSERT_TRUE(run("avifenc -s 10 --grid 2x2 src.png g.avif"));
    ASSERT_TRUE(run("cwebp -quiet src.png -o a.webp"));
    ASSERT_TRUE(run("cwebp -quiet -lossless soft.png -o b.webp"));
    ASSERT_TRUE(run("img2webp -loop 0 -lossy soft.png src.png -o c.webp"));
    for (const char* name : {"a.heic", "a.avif", "g.avif", "a.webp", "b.webp", "c.webp"}) {
        const std::string sound = readFile(name);
        // Keeps the cuts apart: a quarter of more than 200 bytes is at least 50, beyond the 40 of
        // the shortest cut.
        ASSERT_GT(sound.size(), 200u);
        // The AVIF files count as HEIF here: their messages carry the same prefix.
        const bool heif = std::string(name).find(".webp") == std::string::npos;
        const std::string prefix = heif ? "HEIF: " : "WebP: ";
        std::string scribbled = sound;
        // Overwrites the middle fifth, bytes 400 to 599 of a file of 1000. The value changes with
        // the position, so the damage isn't one long run of equal bytes.
        for (std::size_t i = sound.size() * 2 / 5; i < sound.size() * 3 / 5; ++i)
            scribbled[i] = char(0xa5 ^ i);
        const struct
        {
            std::string what;
            std::string bytes;
            bool cut;   // truncated: nothing to show, one report
        } cases[] = {{"header only", sound.substr(0, 40), true},
                     {"a quarter", sound.substr(0, sound.size() / 4), true},
                     {"half", sound.substr(0, sound.size() / 2), true},
                     {"all but the last bytes", sound.substr(0, sound.size() - 8), true},
                     {"scribbled over its middle", scribbled, false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            // A new name with the old extension, so the sound file stays as it was.
            const std::string file = std::string("bad-") + name;
            dir.write(wxString::FromUTF8(file), c.bytes);
            LogCapture log;
            wxImage image;
            std::string stray;
            {
                const StderrCapture err;
                loadPicture(image, wxString::FromUTF8(file));
                stray = err.text();
            }
            // A codec's own remarks reach standard error only behind the format's name.
            for (std::size_t at = 0; at < stray.size(); at = stray.find('\n', at) + 1) {
                EXPECT_EQ(stray.compare(at, prefix.size(), prefix), 0) << stray;
                // Text without a final newline ends here. Otherwise find() would give npos, adding
                // 1 would wrap to 0, and the loop would start over forever.
                if (stray.find('\n', at) == std::string::npos)
                    break;
            }
            // An overwritten file that gives no picture is held to the same rule as a cut one: one
            // error, under the format's name.
            if (c.cut || !image.IsOk()) {
                EXPECT_FALSE(image.IsOk());
                ASSERT_EQ(log.entries.size(), 1u) << log.dump();
                EXPECT_EQ(log.entries[0].level, wxLOG_Error);
                EXPECT_TRUE(log.entries[0].text.StartsWith(wxString::FromUTF8(prefix)))
                    << log.dump();
            } else {
                // A damaged picture that is shown all the same may come with one report or with
                // none.
                EXPECT_LE(log.entries.size(), 1u) << log.dump();
            }
        }
    }
}

TEST_F(HeifWebpTest, SeveralPicturesDecodeAtOnceAsTheyDoAlone)
{
    // The readers keep no state between decodes: pictures decoded on
    // several threads at once come out as they do one at a time.
    ASSERT_TRUE(run("heif-enc -q 85 -p preset=ultrafast soft.png -o a.heic"));
    ASSERT_TRUE(run("avifenc -s 10 --grid 2x2 src.png g.avif"));
    ASSERT_TRUE(run("avifenc -s 10 -d 10 --cicp 12/13/6 p3-bare.png p.avif"));
    ASSERT_TRUE(run("cwebp -quiet -lossless soft.png -o b.webp"));
    ASSERT_TRUE(run("img2webp -loop 0 -lossy soft.png src.png -o c.webp"));
    const struct
    {
        const char* name;
        wxBitmapType type;
    } files[] = {{"a.heic", heifBitmapType}, {"g.avif", heifBitmapType}, {"p.avif", heifBitmapType},
                 {"b.webp", webpBitmapType}, {"c.webp", webpBitmapType}};
    const auto decode = [](const std::string& bytes, wxBitmapType type) {
        wxMemoryInputStream in(bytes.data(), bytes.size());
        wxImage image;
        wxImage::FindHandler(type)->LoadFile(&image, in, false);
        return image;
    };
    std::vector<std::string> bytes;
    std::vector<wxImage> alone;
    for (const auto& f : files) {
        bytes.push_back(readFile(f.name));
        alone.push_back(decode(bytes.back(), f.type));
        ASSERT_TRUE(alone.back().IsOk()) << f.name;
    }
    constexpr int threads = 4, rounds = 2;
    std::vector<std::vector<wxImage>> got(threads);
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r)
                for (std::size_t i = 0; i < bytes.size(); ++i) {
                    const std::size_t k = (i + std::size_t(t)) % bytes.size();
                    got[std::size_t(t)].push_back(decode(bytes[k], files[k].type));
                }
        });
    for (std::thread& t : pool)
        t.join();
    for (int t = 0; t < threads; ++t)
        for (std::size_t j = 0; j < got[std::size_t(t)].size(); ++j) {
            const std::size_t k = (j % bytes.size() + std::size_t(t)) % bytes.size();
            const wxImage& a = got[std::size_t(t)][j];
            const wxImage& b = alone[k];
            SCOPED_TRACE(files[k].name);
            ASSERT_TRUE(a.IsOk());
            ASSERT_EQ(a.GetSize(), b.GetSize());
            const std::size_t n = std::size_t(a.GetWidth()) * std::size_t(a.GetHeight());
            EXPECT_TRUE(std::equal(a.GetData(), a.GetData() + 3 * n, b.GetData()));
            ASSERT_EQ(a.HasAlpha(), b.HasAlpha());
            if (a.HasAlpha()) {
                EXPECT_TRUE(std::equal(a.GetAlpha(), a.GetAlpha() + n, b.GetAlpha()));
            }
        }
}

}  // namespace
