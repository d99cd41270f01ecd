#include "picture/formats/tiff.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include <tiffio.h>

#include <wx/log.h>
#include <wx/translation.h>

#include "picture/formats/raw.h"
#include "picture/formats/tiffbands.h"
#include "picture/hugepages.h"

namespace {

// libtiff's client procedures over the stream, as the framework's: the
// stream's own reads and seeks, its size, no mapping, no writing. libtiff
// then reads the same bytes in the same order, and stops where it stops.
tmsize_t readStream(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* stream = static_cast<wxInputStream*>(handle);
    stream->Read(buffer, std::size_t(size));
    return tmsize_t(stream->LastRead());
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekStream(thandle_t handle, toff_t offset, int whence)
{
    const wxSeekMode mode = whence == SEEK_SET ? wxFromStart : whence == SEEK_END ? wxFromEnd : wxFromCurrent;
    const wxFileOffset at = static_cast<wxInputStream*>(handle)->SeekI(wxFileOffset(offset), mode);
    return at == wxInvalidOffset ? toff_t(-1) : toff_t(at);
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t streamSize(thandle_t handle)
{
    return toff_t(static_cast<wxInputStream*>(handle)->GetSize());
}

int mapNothing(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t) {}

struct CloseTiff
{
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffFile = std::unique_ptr<TIFF, CloseTiff>;

struct FreeTiff
{
    void operator()(void* p) const { _TIFFfree(p); }
};

// The picture's memory, written a row at a time.
struct Picture
{
    unsigned char* rgb;
    unsigned char* alpha;   // null without alpha
    std::uint32_t width, height;
};

inline void writePixel(const Picture& to, std::size_t at, std::uint32_t abgr)
{
    unsigned char* p = to.rgb + 3 * at;
    p[0] = static_cast<unsigned char>(TIFFGetR(abgr));
    p[1] = static_cast<unsigned char>(TIFFGetG(abgr));
    p[2] = static_cast<unsigned char>(TIFFGetB(abgr));
    if (to.alpha)
        to.alpha[at] = static_cast<unsigned char>(TIFFGetA(abgr));
}

// libtiff's RGBA reading, its put routine standing between libtiff's
// conversion and the raster: each strip's or tile's pixels are converted
// by libtiff's own routine into the band, a few rows at a time, then
// written into the picture where libtiff would have put them in the
// raster, the columns mirrored here when the orientation asks for it. The
// state is libtiff's first, so that the routine finds the rest from it.
struct BandReading
{
    TIFFRGBAImage img{};
    tileContigRoutine contig = nullptr;
    tileSeparateRoutine separate = nullptr;
    Picture picture{};
    std::uint32_t* band = nullptr;
    std::uint64_t bandPixels = 0;
    bool down = true;       // libtiff's rows go down the picture, not up it
    bool mirror = false;    // the columns are written right to left
    bool tiled = false;     // a tile is converted whole
    std::uint32_t bandRows = 0;
    // The bytes of a strip's source a band of rows starts at: YCbCr blocks
    // of subsampled rows, or rows of samples (a plane's, when separate).
    std::uint32_t blockRows = 1;
    std::uint64_t blockBytesPerColumnBlock = 0;
    std::uint32_t blockWidth = 1;
    std::uint64_t bitsPerColumn = 0;

    std::uint64_t sourceOffset(std::uint32_t rows, std::uint32_t w) const
    {
        if (blockBytesPerColumnBlock != 0)
            return std::uint64_t(rows / blockRows) * ((w + blockWidth - 1) / blockWidth) *
                   blockBytesPerColumnBlock;
        return std::uint64_t(rows) * ((std::uint64_t(w) * bitsPerColumn + 7) / 8);
    }

    // The band's `rows` rows of `w` pixels into the picture, the first at
    // libtiff's raster row `y`, column `x`.
    void place(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t rows) const
    {
        const Picture& p = picture;
        if (x > p.width || w > p.width - x)
            return;
        for (std::uint32_t i = 0; i < rows; ++i) {
            const std::uint32_t row = down ? y + i : y - i;
            if (row >= p.height)
                continue;
            const std::uint32_t* from = band + std::size_t(i) * w;
            const std::size_t start = std::size_t(row) * p.width;
            if (!mirror) {
                for (std::uint32_t j = 0; j < w; ++j)
                    writePixel(p, start + x + j, from[j]);
            } else {
                const std::size_t last = start + (p.width - 1 - x);
                for (std::uint32_t j = 0; j < w; ++j)
                    writePixel(p, last - j, from[j]);
            }
        }
    }

    bool fits(std::uint32_t w, std::uint32_t rows) const
    {
        const std::uint64_t margin = 4 * (std::uint64_t(w) + 1);
        return margin <= bandPixels && std::uint64_t(w) * rows <= bandPixels - margin;
    }

    // How many of a put's `h` rows, from `done` on, go through the band at
    // once: a tile whole, a strip a band at a time.
    std::uint32_t step(std::uint32_t h, std::uint32_t done) const
    {
        return tiled ? h : std::min(h - done, bandRows);
    }

    std::uint32_t rowAt(std::uint32_t y, std::uint32_t done) const { return down ? y + done : y - done; }
};

static_assert(std::is_standard_layout_v<BandReading>);

BandReading& readingOf(TIFFRGBAImage* img)
{
    return *reinterpret_cast<BandReading*>(img);
}

void putContig(TIFFRGBAImage* img, std::uint32_t*, std::uint32_t x, std::uint32_t y, std::uint32_t w,
               std::uint32_t h, std::int32_t fromskew, std::int32_t, unsigned char* pp)
{
    const BandReading& r = readingOf(img);
    for (std::uint32_t done = 0; done < h;) {
        const std::uint32_t rows = r.step(h, done);
        if (!r.fits(w, rows))
            return;
        // Rows `w` apart in the band, top first: a toskew of 0.
        (*r.contig)(img, r.band, x, r.rowAt(y, done), w, rows, fromskew, 0,
                    pp + r.sourceOffset(done, w));
        r.place(x, r.rowAt(y, done), w, rows);
        done += rows;
    }
}

void putSeparate(TIFFRGBAImage* img, std::uint32_t*, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                 std::uint32_t h, std::int32_t fromskew, std::int32_t, unsigned char* red,
                 unsigned char* green, unsigned char* blue, unsigned char* alpha)
{
    const BandReading& r = readingOf(img);
    for (std::uint32_t done = 0; done < h;) {
        const std::uint32_t rows = r.step(h, done);
        if (!r.fits(w, rows))
            return;
        const std::uint64_t at = r.sourceOffset(done, w);
        // Named apart from the call: cppcheck 2.10's value flow does not end
        // on the conditional written among the call's arguments.
        unsigned char* const alphaAt = alpha == nullptr ? nullptr : alpha + at;
        (*r.separate)(img, r.band, x, r.rowAt(y, done), w, rows, fromskew, 0, red + at,
                      green + at, blue + at, alphaAt);
        r.place(x, r.rowAt(y, done), w, rows);
        done += rows;
    }
}

// The put routine's source layout, for cutting a strip's rows into bands.
void describeSource(BandReading& r)
{
    TIFFRGBAImage& img = r.img;
    if (img.isContig && img.photometric == PHOTOMETRIC_YCBCR) {
        // libtiff's YCbCr routines read blocks of ssh x ssv luma samples
        // and their two chroma samples, a row of blocks at a time.
        std::uint16_t ssh = 1, ssv = 1;
        TIFFGetFieldDefaulted(img.tif, TIFFTAG_YCBCRSUBSAMPLING, &ssh, &ssv);
        r.blockWidth = std::max<std::uint16_t>(ssh, 1);
        r.blockRows = std::max<std::uint16_t>(ssv, 1);
        r.blockBytesPerColumnBlock = std::uint64_t(r.blockWidth) * r.blockRows + 2;
        return;
    }
    r.bitsPerColumn = std::uint64_t(img.bitspersample) * (img.isContig ? img.samplesperpixel : 1);
}

// The framework's reading, through libtiff's RGBA reader, into `picture`;
// the band is `band`, of `bandPixels`.
bool readRgba(TIFF* tif, const Picture& picture, std::uint32_t* band, std::uint64_t bandPixels)
{
    char message[1024] = "";
    BandReading r;
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&r.img, tif, 0, message)) {
        TIFFErrorExtR(tif, TIFFFileName(tif), "%s", message);
        return false;
    }
    r.img.req_orientation = tiffRequestedOrientation(r.img.orientation);
    r.picture = picture;
    r.band = band;
    r.bandPixels = bandPixels;
    r.mirror = tiffMirrorsColumns(r.img.orientation);
    r.down = !tiffTurnsOver(r.img.orientation);
    r.tiled = TIFFIsTiled(tif);
    r.bandRows = tiffBandRows(picture.width);
    describeSource(r);
    // Without a routine, libtiff's own report of it.
    if (r.img.put.any) {
        if (r.img.isContig) {
            // cppcheck-suppress unreadVariable ; read by putContig, through r.img
            r.contig = r.img.put.contig;
            r.img.put.contig = putContig;
        } else {
            // cppcheck-suppress unreadVariable ; read by putSeparate, through r.img
            r.separate = r.img.put.separate;
            r.img.put.separate = putSeparate;
        }
    }
    // The band stands for the raster: libtiff only works out where in it
    // each piece would go, and hands that to the routine above.
    const bool ok = TIFFRGBAImageGet(&r.img, band, picture.width, r.img.height) != 0;
    TIFFRGBAImageEnd(&r.img);
    return ok;
}

// The framework's own reading of a picture of two contiguous samples, one
// of them extra: 8-bit grey and its alpha, else (whatever its bits) pixels
// of two bits, the value's and the alpha's.
bool readTwoSamples(TIFF* tif, const Picture& picture, std::uint16_t bitsPerSample,
                    std::uint16_t photometric)
{
    const std::unique_ptr<unsigned char, FreeTiff> row(
        static_cast<unsigned char*>(_TIFFmalloc(TIFFScanlineSize(tif))));
    if (!row)
        return false;
    const bool grey = bitsPerSample == 8;
    const bool minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
    const unsigned char low = minIsWhite ? 255 : 0;
    const unsigned char high = 255 - low;
    const unsigned char* in = row.get();
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        if (TIFFReadScanline(tif, row.get(), y, 0) != 1)
            return false;
        const std::size_t start = std::size_t(y) * picture.width;
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            unsigned char value, alpha;
            if (grey) {
                const unsigned char* pair = in + 2 * std::size_t(x);
                value = minIsWhite ? 255 - pair[0] : pair[0];
                alpha = minIsWhite ? 255 - pair[1] : pair[1];
            } else {
                const unsigned bits = unsigned(in[x / 4]) << (2 * x % 8);
                value = bits & 128 ? high : low;
                alpha = bits & 64 ? high : low;
            }
            writePixel(picture, start + x,
                       std::uint32_t(value) * 0x010101u | std::uint32_t(alpha) << 24);
        }
    }
    return true;
}

// The options the framework's handler sets from the directory, and its
// warning of a resolution unit it does not know.
void setOptions(TIFF* tif, wxImage& image, std::uint16_t photometric, std::uint16_t samples,
                std::uint16_t bits)
{
    image.SetOption(wxIMAGE_OPTION_TIFF_PHOTOMETRIC, photometric);
    if (samples)
        image.SetOption(wxIMAGE_OPTION_TIFF_SAMPLESPERPIXEL, samples);
    if (bits)
        image.SetOption(wxIMAGE_OPTION_TIFF_BITSPERSAMPLE, bits);
    std::uint16_t compression = 0;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression))
        image.SetOption(wxIMAGE_OPTION_TIFF_COMPRESSION, compression);
    wxImageResolution unit = wxIMAGE_RESOLUTION_NONE;
    std::uint16_t tiffUnit = 0;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &tiffUnit)) {
        if (tiffUnit == RESUNIT_INCH)
            unit = wxIMAGE_RESOLUTION_INCHES;
        else if (tiffUnit == RESUNIT_CENTIMETER)
            unit = wxIMAGE_RESOLUTION_CM;
        else if (tiffUnit != RESUNIT_NONE)
            wxLogWarning(_("Unknown TIFF resolution unit %d ignored"), int(tiffUnit));
    }
    image.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, unit);
    // As text, not to lose a fraction (a resolution in centimetres).
    float resolution = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &resolution))
        image.SetOption(wxIMAGE_OPTION_RESOLUTIONX, wxString::FromCDouble(double(resolution)));
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &resolution))
        image.SetOption(wxIMAGE_OPTION_RESOLUTIONY, wxString::FromCDouble(double(resolution)));
}

}  // namespace

bool TiffHandler::DoCanRead(wxInputStream& stream)
{
    const wxFileOffset at = stream.TellI();
    if (!wxTIFFHandler::DoCanRead(stream) || at == wxInvalidOffset ||
        stream.SeekI(at) == wxInvalidOffset)
        return false;
    return !streamHoldsCameraRaw(stream);
}

bool TiffHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index)
{
    wxCHECK_MSG(image, false, "NULL image pointer");
    image->Destroy();
    const TiffFile tif(TIFFClientOpen("image", "r", &stream, readStream, writeNothing, seekStream,
                                      closeNothing, streamSize, mapNothing, unmapNothing));
    if (!tif) {
        if (verbose)
            wxLogError(_("TIFF: Error loading image."));
        return false;
    }
    if (!TIFFSetDirectory(tif.get(), tdir_t(index == -1 ? 0 : index))) {
        if (verbose)
            wxLogError(_("Invalid TIFF image index."));
        return false;
    }

    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    std::uint16_t samples = 0, bits = 0;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    std::uint16_t extra = 0;
    std::uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extra, &kinds);
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    const bool hasAlpha = tiffPictureHasAlpha(extra, kinds, samples, photometric);

    // The framework's limit: a raster of 4 bytes a pixel counted in 32 bits.
    const std::uint64_t rasterBytes = std::uint64_t(w) * h * 4;
    if (rasterBytes >= std::numeric_limits<std::uint32_t>::max()) {
        if (verbose)
            wxLogError(_("TIFF: Image size is abnormally big."));
        return false;
    }

    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    char unused[1024] = "";
    const bool twoSamples = planar == PLANARCONFIG_CONTIG && samples == 2 && extra == 1 &&
                            (!TIFFRGBAImageOK(tif.get(), unused) || bits == 8);

    // Where the framework takes its raster, the band (none for the reading
    // of two samples, which writes the picture itself); an empty picture
    // has none either.
    std::unique_ptr<std::uint32_t[]> band;
    std::uint64_t bandPixels = 0;
    if (rasterBytes != 0 && !twoSamples) {
        std::uint32_t tileWidth = 0, tileLength = 0;
        TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &tileLength);
        bandPixels = tiffBandPixels(TIFFIsTiled(tif.get()), w, h, tileWidth, tileLength);
        band.reset(new (std::nothrow) std::uint32_t[bandPixels]);
    }
    if (rasterBytes == 0 || (!twoSamples && !band)) {
        if (verbose)
            wxLogError(_("TIFF: Couldn't allocate memory."));
        return false;
    }

    // Not cleared: every pixel is written below, or the decode fails and
    // the picture goes. Its pages are advised before that first writing.
    image->Create(int(w), int(h), false);
    if (!image->IsOk()) {
        if (verbose)
            wxLogError(_("TIFF: Couldn't allocate memory."));
        return false;
    }
    if (hasAlpha)
        image->SetAlpha();
    adviseHugePages(image->GetData(), std::size_t(w) * h * 3);
    if (hasAlpha)
        adviseHugePages(image->GetAlpha(), std::size_t(w) * h);
    const Picture picture{image->GetData(), hasAlpha ? image->GetAlpha() : nullptr, w, h};

    const bool ok = twoSamples ? readTwoSamples(tif.get(), picture, bits, photometric)
                               : readRgba(tif.get(), picture, band.get(), bandPixels);
    band.reset();
    if (!ok) {
        if (verbose)
            wxLogError(_("TIFF: Error reading image."));
        image->Destroy();
        return false;
    }
    setOptions(tif.get(), *image, photometric, samples, bits);
    return true;
}
