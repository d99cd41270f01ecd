#include "picture/size/libraryneed.h"

#include <algorithm>
#include <cstdarg>

#include <tiffio.h>

#include "picture/formats/tiffbands.h"
#include "picture/size/needarith.h"

namespace {

struct Source
{
    const ByteSource* file;
    std::uint64_t length;
    std::uint64_t at;
};

tmsize_t readBytes(thandle_t handle, void* out, tmsize_t size)
{
    auto* s = static_cast<Source*>(handle);
    if (size <= 0 || s->at >= s->length)
        return 0;
    const std::size_t got = s->file->read(s->at, out, std::size_t(size));
    s->at += got;
    return tmsize_t(got);
}

tmsize_t writeBytes(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t seekTo(thandle_t handle, toff_t offset, int whence)
{
    auto* s = static_cast<Source*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = s->at;
    else if (whence == SEEK_END)
        base = s->length;
    s->at = need::add(base, offset);
    return s->at;
}

int closeSource(thandle_t)
{
    return 0;
}

toff_t sizeOf(thandle_t handle)
{
    return static_cast<Source*>(handle)->length;
}

int mapNothing(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t) {}

// libtiff's reports of this reading are the decode's to make: kept from the
// process-wide handlers, for this file only.
int quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// What the TIFF reader's decode of the current directory takes: the
// picture, the band libtiff's RGBA pixels pass through (a few rows, or a
// tile), and while the picture is filled, a strip or tile decoded (one a
// plane when the planes are separate) and its undecoded bytes, which the
// file holds.
DecodeNeed needOf(TIFF* tif, std::uint64_t length)
{
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    DecodeNeed n;
    n.bytes = need::fixed;
    if (w == 0 || h == 0)
        return n;
    n.width = w;
    n.height = h;
    std::uint16_t extra = 0;
    std::uint16_t* kinds = nullptr;
    std::uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &kinds);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool alpha = tiffPictureHasAlpha(extra, kinds, samples, photometric);
    std::uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);

    const std::uint64_t pixels = need::mul(w, h);
    const std::uint64_t image = need::add(need::mul(pixels, 3), alpha ? pixels : 0);
    const std::uint64_t band =
        need::mul(tiffBandPixels(TIFFIsTiled(tif), w, h, tileWidth, tileLength), 4);
    std::uint64_t piece = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    if (planar == PLANARCONFIG_SEPARATE)
        piece = need::mul(piece, std::max<std::uint16_t>(samples, 1));
    const std::uint64_t undecoded = std::min(length, need::add(need::mul(piece, 2), need::fixed));
    // libtiff's own state beside them (the directory, the strips' table,
    // which it may cut an uncompressed strip into rows for, the colour
    // maps of its RGBA reading): about 1.2 MB was counted for a picture of
    // 2000 x 2000 in one strip; 4 MB is kept.
    constexpr std::uint64_t state = std::uint64_t{4} << 20;
    n.bytes = need::add(need::peak(pixels, image, need::add(band, need::add(piece, undecoded))),
                        state);
    return n;
}

}

DecodeNeed tiffNeed(const ByteSource& file, std::uint64_t length)
{
    DecodeNeed result;
    result.bytes = need::fixed;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return result;
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    Source source{&file, length, 0};
    // "m": never mapped, as the framework reads it through a stream.
    TIFF* tif = TIFFClientOpenExt("picture", "rm", &source, readBytes, writeBytes, seekTo,
                                  closeSource, sizeOf, mapNothing, unmapNothing, options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return result;
    // The TIFF reader decodes the first directory, set again as it sets it.
    if (TIFFSetDirectory(tif, 0))
        result = needOf(tif, length);
    TIFFClose(tif);
    return result;
}
