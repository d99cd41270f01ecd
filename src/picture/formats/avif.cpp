#include "picture/formats/avif.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <thread>

#include <avif/avif.h>

#include <wx/log.h>
#include <wx/translation.h>

#include "picture/formats/bytereader.h"
#include "picture/codecmessages.h"
#include "picture/colour/codedcolour.h"
#include "picture/colour/colourprofile.h"
#include "picture/formattable.h"
#include "picture/hugepages.h"
#include "picture/size/needarith.h"
#include "picture/metadata/orientation.h"
#include "picture/reduce/rows.h"
#include "picture/formats/samplerow.h"
#include "picture/colour/yuvrgb.h"

namespace {

// The most an AVIF file is read into memory for: far past any photograph.
constexpr std::uint64_t maxFileBytes = std::uint64_t{2} << 30;

// Memory of libavif's and dav1d's own state and tables, beyond the
// pictures counted in readNeed.
constexpr std::uint64_t decoderState = std::uint64_t{16} << 20;

struct DecoderDestroy
{
    void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
};
using Decoder = std::unique_ptr<avifDecoder, DecoderDestroy>;

struct ImageDestroy
{
    void operator()(avifImage* i) const { avifImageDestroy(i); }
};
using View = std::unique_ptr<avifImage, ImageDestroy>;

// libavif reads the container through this in the header pass, straight
// from the file, each read checked against the file's length; what it
// keeps of a read it copies (the reads are not persistent).
struct SourceIO
{
    avifIO io{};
    const ByteSource* file = nullptr;
    std::uint64_t length = 0;
    std::vector<unsigned char> held;
};

avifResult sourceRead(avifIO* io, std::uint32_t flags, std::uint64_t offset, std::size_t size,
                      avifROData* out)
{
    auto* s = reinterpret_cast<SourceIO*>(io);
    if (flags != 0 || offset > s->length)
        return AVIF_RESULT_IO_ERROR;
    const std::size_t n = std::size_t(std::min<std::uint64_t>(size, s->length - offset));
    s->held.resize(n);
    if (n != 0 && s->file->read(offset, s->held.data(), n) != n)
        return AVIF_RESULT_IO_ERROR;
    out->data = s->held.data();
    out->size = n;
    return AVIF_RESULT_OK;
}

// A decoder as the header pass and the decoding both set it up: dav1d, the
// fastest AV1 decoder libavif has; files that bend the format's rules but
// that the codec decodes are shown, as libheif shows them.
Decoder makeDecoder()
{
    Decoder d(avifDecoderCreate());
    if (!d)
        throw std::bad_alloc();
    d->codecChoice = AVIF_CODEC_CHOICE_DAV1D;
    d->strictFlags = AVIF_STRICT_DISABLED;
    d->ignoreXMP = AVIF_TRUE;
    // A photo's decoding on the cores, as many as the finishing step takes
    // (see limitRowThreads): with a limit of 1, on the calling thread alone.
    const std::size_t most = rowThreadLimit();
    d->maxThreads = most ? int(std::min<std::size_t>(most, 64))
                         : int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    return d;
}

wxString damageReport(avifResult result, const avifDecoder* decoder)
{
    if (result == AVIF_RESULT_OUT_OF_MEMORY)
        return _("HEIF: not enough memory.");
    wxString what = decoder && decoder->diag.error[0] ? wxString::FromUTF8(decoder->diag.error)
                                                      : wxString::FromUTF8(avifResultToString(result));
    what.Trim().Trim(false);
    if (what.empty())
        what = wxString::Format("%d", int(result));
    if (result == AVIF_RESULT_NO_CODEC_AVAILABLE || result == AVIF_RESULT_NOT_IMPLEMENTED)
        return wxString::Format(_("HEIF: the picture uses what cannot be decoded here (%s)."), what);
    return wxString::Format(_("HEIF: the picture data is damaged (%s)."), what);
}

// The part of the coded picture the container shows: its clean aperture,
// when it gives a valid one, else all of it.
avifCropRect shownRect(const avifImage& image)
{
    avifCropRect rect{0, 0, image.width, image.height};
    if (image.transformFlags & AVIF_TRANSFORM_CLAP) {
        avifCropRect clap{};
        avifDiagnostics diag;
        if (avifCropRectConvertCleanApertureBox(&clap, &image.clap, image.width, image.height,
                                                image.yuvFormat, &diag) &&
            clap.width > 0 && clap.height > 0)
            rect = clap;
    }
    return rect;
}

int orientationOf(const avifImage& image)
{
    const int quarters = (image.transformFlags & AVIF_TRANSFORM_IROT) != 0 ? image.irot.angle & 3 : 0;
    const int mirror = (image.transformFlags & AVIF_TRANSFORM_IMIR) != 0 ? image.imir.mode & 1 : -1;
    return orientationOfTurn(quarters, mirror);
}

// Rows a band of the conversion holds: about a megapixel, and even, so
// that every band starts on a row of subsampled chroma.
std::size_t bandRows(std::size_t width)
{
    return std::max<std::size_t>(2, ((std::size_t{1} << 20) / std::max<std::size_t>(width, 1)) & ~std::size_t{1});
}

// The rows [first, last) of the shown part of a colour picture by
// YuvToRgb8, two at a time where they share a row of chroma, into the
// picture's own rows, or through the colour step from a row of samples;
// its alpha plane's rows, when `alpha` is given, into the picture's.
void ourRows(const avifImage& image, const avifCropRect& rect, const YuvToRgb8& quick,
             const avifPixelFormatInfo& layout, const CodedColourTransform* transform,
             unsigned char* rgb, unsigned char* alpha, std::size_t first, std::size_t last)
{
    const std::size_t w = rect.width;
    const std::size_t sampleBytes = image.depth > 8 ? 2 : 1;
    std::vector<unsigned char> samples(transform ? w * 3 * 2 : 0);
    const auto plane = [&](int channel, std::size_t row, std::size_t column) {
        return image.yuvPlanes[channel] + row * image.yuvRowBytes[channel] + column * sampleBytes;
    };
    for (std::size_t y = first; y < last;) {
        const std::size_t at = rect.y + y, chromaAt = at >> layout.chromaShiftY;
        const bool pair = y + 1 < last && ((at + 1) >> layout.chromaShiftY) == chromaAt;
        const std::size_t chromaX = rect.x >> layout.chromaShiftX;
        const unsigned char* const y0 = plane(AVIF_CHAN_Y, at, rect.x);
        const unsigned char* const y1 = pair ? plane(AVIF_CHAN_Y, at + 1, rect.x) : nullptr;
        const unsigned char* const u = plane(AVIF_CHAN_U, chromaAt, chromaX);
        const unsigned char* const v = plane(AVIF_CHAN_V, chromaAt, chromaX);
        unsigned char* const o0 = transform ? samples.data() : rgb + y * w * 3;
        unsigned char* const o1 = pair ? (transform ? samples.data() + w * 3 : o0 + w * 3) : nullptr;
        if (sampleBytes == 2)
            // dav1d's deeper planes hold aligned 16-bit samples.
            quick.rows(reinterpret_cast<const std::uint16_t*>(y0), reinterpret_cast<const std::uint16_t*>(y1),
                       reinterpret_cast<const std::uint16_t*>(u), reinterpret_cast<const std::uint16_t*>(v), w,
                       layout.chromaShiftX, o0, o1);
        else
            quick.rows(y0, y1, u, v, w, layout.chromaShiftX, o0, o1);
        const std::size_t count = pair ? 2 : 1;
        for (std::size_t i = 0; i < count; ++i) {
            if (transform)
                writeSampleRow(i ? o1 : o0, w, false, 8, false, transform, rgb + (y + i) * w * 3, nullptr,
                               nullptr);
            if (alpha)
                writeAlphaRow(image.alphaPlane + (at + i) * image.alphaRowBytes + rect.x * sampleBytes, w,
                              sampleBytes == 2, int(image.depth), alpha + (y + i) * w);
        }
        y += count;
    }
}

bool convertRows(const avifImage& image, const avifCropRect& rect, const YuvToRgb8& quick,
                 const avifPixelFormatInfo& layout, const CodedColourTransform* transform,
                 unsigned char* rgb, unsigned char* alpha)
{
    const std::size_t step = bandRows(rect.width);
    const std::size_t bands = (std::size_t(rect.height) + step - 1) / step;
    parallelRows(bands, 1, [&](std::size_t first, std::size_t last) {
        ourRows(image, rect, quick, layout, transform, rgb, alpha, first * step,
                std::min<std::size_t>(last * step, rect.height));
    });
    return true;
}

// The decoded picture's shown part converted to RGB(A) into `out`, over
// bands of rows on several threads: libavif's own arithmetic, with each
// chroma sample standing for the pixels it covers, as libheif converts
// them (an sRGB-coded picture comes out as libheif shows it, to the byte).
// Colour of a common matrix, with alpha or without (but for colour
// premultiplied by it, which libavif divides again), by YuvToRgb8, which
// computes the same at several times libavif's pace and writes straight
// into the picture (through writeSampleRow's colour step when the colour
// is coded otherwise than sRGB, for 8-bit samples), the alpha plane copied
// or rounded beside it as writeSampleRow would; the others a band at a
// time through libavif and writeSampleRow.
bool convert(const avifImage& image, const avifCropRect& rect, wxImage& out, bool alpha,
             const CodedColourTransform* transform)
{
    const bool deep = image.depth > 8;
    const std::size_t w = rect.width;
    const bool direct = !deep && !alpha && !transform;
    unsigned char* const rgb = out.GetData();
    unsigned char* const a = alpha ? out.GetAlpha() : nullptr;
    const std::size_t step = bandRows(w);
    const std::size_t bands = (std::size_t(rect.height) + step - 1) / step;
    // Most photos: colour samples, a common matrix.
    avifPixelFormatInfo layout{};
    avifGetPixelFormatInfo(image.yuvFormat, &layout);
    YuvToRgb8 quick;
    const bool plainAlpha = !image.alphaPremultiplied && image.alphaRowBytes != 0;
    const bool rowsOfOurs = (!alpha || plainAlpha) && !layout.monochrome && !(deep && transform) &&
                            image.yuvPlanes[AVIF_CHAN_U] && image.yuvPlanes[AVIF_CHAN_V] &&
                            quick.build(int(image.matrixCoefficients), image.yuvRange == AVIF_RANGE_FULL,
                                        int(image.depth));
    if (rowsOfOurs)
        return convertRows(image, rect, quick, layout, transform, rgb, a);
    std::vector<char> failed(bands, 0);
    parallelRows(bands, 1, [&](std::size_t first, std::size_t last) {
        std::vector<unsigned char> samples;
        std::vector<std::uint16_t> scratch(deep ? w * 4 : 0);
        for (std::size_t band = first; band < last; ++band) {
            const std::size_t y0 = band * step;
            const std::size_t rows = std::min<std::size_t>(step, rect.height - y0);
            const avifCropRect part{rect.x, rect.y + std::uint32_t(y0), rect.width,
                                    std::uint32_t(rows)};
            const View view(avifImageCreateEmpty());
            if (!view || avifImageSetViewRect(view.get(), &image, &part) != AVIF_RESULT_OK) {
                failed[band] = 1;
                continue;
            }
            avifRGBImage target;
            avifRGBImageSetDefaults(&target, view.get());
            target.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
            target.depth = deep ? image.depth : 8;
            target.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
            target.avoidLibYUV = AVIF_TRUE;
            const std::size_t pixelBytes = std::size_t(alpha ? 4 : 3) * (deep ? 2 : 1);
            target.rowBytes = std::uint32_t(w * pixelBytes);
            if (direct) {
                target.pixels = rgb + y0 * w * 3;
            } else {
                samples.resize(rows * w * pixelBytes);
                target.pixels = samples.data();
            }
            if (avifImageYUVToRGB(view.get(), &target) != AVIF_RESULT_OK) {
                failed[band] = 1;
                continue;
            }
            if (direct)
                continue;
            for (std::size_t y = 0; y < rows; ++y)
                writeSampleRow(samples.data() + y * target.rowBytes, w, deep, int(image.depth), alpha,
                               transform, rgb + (y0 + y) * w * 3, a ? a + (y0 + y) * w : nullptr,
                               scratch.data());
        }
    });
    return std::find(failed.begin(), failed.end(), 1) == failed.end();
}

// Decodes the file's picture into `out`; its result and the decoder's
// diagnostics when it fails.
avifResult decode(avifDecoder& decoder, wxImage& out)
{
    avifResult result = avifDecoderParse(&decoder);
    if (result != AVIF_RESULT_OK)
        return result;
    {
        const CodecMessages messages("HEIF: ");
        result = avifDecoderNextImage(&decoder);
    }
    if (result != AVIF_RESULT_OK)
        return result;
    const avifImage& image = *decoder.image;
    if (image.width == 0 || image.height == 0 || !image.yuvPlanes[AVIF_CHAN_Y] || image.depth < 8 ||
        image.depth > 12)
        return AVIF_RESULT_INVALID_ARGUMENT;
    const bool alpha = image.alphaPlane != nullptr;
    const avifCropRect rect = shownRect(image);

    // The colour: an ICC profile, else the coded primaries and transfer
    // (of the container's colr box, or the bitstream's own).
    std::vector<unsigned char> icc;
    if (image.icc.size > 0 && image.icc.size <= maxProfileSize)
        icc.assign(image.icc.data, image.icc.data + image.icc.size);
    CodedColourTransform transform;
    const int primaries = int(image.colorPrimaries), curve = int(image.transferCharacteristics);
    const bool convertCoded = icc.empty() && !isSrgbCoded(primaries, curve) &&
                              transform.build(primaries, curve, int(image.depth));

    out.Create(int(rect.width), int(rect.height), false);
    if (!out.IsOk())
        throw std::bad_alloc();
    // Every byte is written below: the picture is not cleared, and its
    // fresh pages are taken 2 MB at a time where the system allows.
    adviseHugePages(out.GetData(), std::size_t(rect.width) * rect.height * 3);
    if (alpha) {
        out.SetAlpha();
        if (!out.HasAlpha())
            throw std::bad_alloc();
        adviseHugePages(out.GetAlpha(), std::size_t(rect.width) * rect.height);
    }
    if (!convert(image, rect, out, alpha, convertCoded ? &transform : nullptr))
        return AVIF_RESULT_REFORMAT_FAILED;
    if (!icc.empty()) {
        PictureMetadata meta;
        meta.icc = icc;
        convertToSrgb(out, meta);
    }
    applyOrientation(out, orientationOf(image));
    return AVIF_RESULT_OK;
}

}  // namespace

AvifHandler::AvifHandler()
{
    m_name = wxT("AVIF file");
    m_extension = wxT("avif");
    m_type = avifBitmapType;
    m_mime = wxT("image/avif");
}

bool AvifHandler::DoCanRead(wxInputStream& stream)
{
    unsigned char head[64];
    stream.Read(head, sizeof head);
    const std::size_t got = stream.LastRead();
    if (got < 12)
        return false;
    // The ftyp box names AVIF among its brands; a truncated box is looked
    // at as far as it goes.
    ByteReader r(head, got);
    const std::uint32_t size = r.be32();
    const unsigned char* type = r.take(4);
    if (!r.ok() || std::memcmp(type, "ftyp", 4) != 0 || size < 16)
        return false;
    const avifROData data = {head, std::min<std::size_t>(got, size)};
    return avifPeekCompatibleFileType(&data) == AVIF_TRUE;
}

DecodeNeed AvifHandler::readNeed(const ByteSource& file, std::uint64_t length)
{
    DecodeNeed need;
    const std::uint64_t held = std::min(length, maxFileBytes);
    need.bytes = held + decoderState;
    SourceIO source;
    source.io.read = sourceRead;
    source.io.sizeHint = length;
    source.file = &file;
    source.length = length;
    try {
        const Decoder decoder = makeDecoder();
        decoder->ignoreExif = AVIF_TRUE;
        avifDecoderSetIO(decoder.get(), &source.io);
        if (avifDecoderParse(decoder.get()) != AVIF_RESULT_OK)
            return need;
        const avifImage& image = *decoder->image;
        if (image.width == 0 || image.height == 0)
            return need;
        const avifCropRect rect = shownRect(image);
        const bool turned = orientationOf(image) >= 5;
        need.width = turned ? rect.height : rect.width;
        need.height = turned ? rect.width : rect.height;
        const bool alpha = decoder->alphaPresent != 0;
        const bool deep = image.depth > 8;
        // Bytes a pixel at the peak, measured on 12-megapixel photos: dav1d's
        // picture (4:4:4 at most) and its state on several threads; a band
        // of converted samples at a time; the picture of ours (and its one
        // transient copy when it is turned on its side). An alpha plane is
        // decoded as a picture of its own.
        const std::uint64_t tenths =
            (deep ? 120 : 65) + (alpha ? (deep ? 60 : 30) : 0) + (turned ? (alpha ? 40 : 30) : 0);
        const std::uint64_t pixels = need::mul(image.width, image.height);
        // The file's bytes, held whole, and the compressed data the codec copies.
        need.bytes = std::max(need.bytes, need::mul(held, 2) + decoderState + need::mul(pixels, tenths) / 10);
    } catch (const std::bad_alloc&) {
    }
    return need;
}

bool AvifHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int)
{
    const auto fail = [verbose, image](const wxString& why) {
        image->Destroy();
        if (verbose)
            wxLogError("%s", why);
        return false;
    };
    try {
        std::vector<unsigned char> bytes;
        if (!readWholeStream(stream, bytes, maxFileBytes))
            return fail(_("HEIF: the file cannot be read."));
        const Decoder decoder = makeDecoder();
        decoder->ignoreExif = AVIF_TRUE;
        avifResult result = avifDecoderSetIOMemory(decoder.get(), bytes.data(), bytes.size());
        if (result == AVIF_RESULT_OK)
            result = decode(*decoder, *image);
        if (result != AVIF_RESULT_OK)
            return fail(damageReport(result, decoder.get()));
        image->SetType(avifBitmapType);
        return true;
    } catch (const std::bad_alloc&) {
        return fail(_("HEIF: not enough memory."));
    }
}

std::vector<unsigned char> avifExif(const ByteSource& file, std::uint64_t length)
{
    std::vector<unsigned char> exif;
    SourceIO source;
    source.io.read = sourceRead;
    source.io.sizeHint = length;
    source.file = &file;
    source.length = length;
    try {
        const Decoder decoder = makeDecoder();
        avifDecoderSetIO(decoder.get(), &source.io);
        if (avifDecoderParse(decoder.get()) != AVIF_RESULT_OK)
            return exif;
        const avifRWData& block = decoder->image->exif;
        if (block.size == 0 || block.size > maxProfileSize)
            return exif;
        // libavif gives the block from its TIFF header on.
        exif.assign(block.data, block.data + block.size);
    } catch (const std::bad_alloc&) {
        exif.clear();
    }
    return exif;
}
