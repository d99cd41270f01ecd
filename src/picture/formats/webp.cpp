#include "picture/formats/webp.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include <webp/decode.h>
#include <webp/demux.h>

#include <wx/log.h>
#include <wx/translation.h>

#include "picture/formats/bytereader.h"
#include "picture/colour/colourprofile.h"
#include "picture/formattable.h"

namespace {

// A RIFF size field holds at most this, and libwebp reads no more.
constexpr std::uint64_t maxFileBytes = std::uint64_t{0xffffffffu} + 8;

std::uint64_t mulSat(std::uint64_t a, std::uint64_t b)
{
    return a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a
               ? std::numeric_limits<std::uint64_t>::max()
               : a * b;
}

// The payload of the first chunk `fourcc` of the file's RIFF list, at most
// `limit` bytes; empty when there is none or the list is damaged before it.
std::vector<unsigned char> chunk(const ByteSource& file, std::uint64_t length, const char* fourcc,
                                 std::size_t limit)
{
    std::vector<unsigned char> payload;
    unsigned char head[12];
    if (file.read(0, head, sizeof head) != sizeof head || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WEBP", 4) != 0)
        return payload;
    ByteReader riff(head, sizeof head);
    riff.skip(4);
    const std::uint64_t end = std::min<std::uint64_t>(length, std::uint64_t(riff.le32()) + 8);
    std::uint64_t at = 12;
    // Real files hold a handful of chunks before their metadata; an
    // animation holds one a frame, and its metadata come after them.
    for (int chunks = 0; chunks < 100000 && at + 8 <= end; ++chunks) {
        unsigned char header[8];
        if (file.read(at, header, sizeof header) != sizeof header)
            break;
        ByteReader r(header, sizeof header);
        const unsigned char* name = r.take(4);
        const std::uint64_t size = r.le32();
        if (std::memcmp(name, fourcc, 4) == 0) {
            if (size > limit || at + 8 + size > end)
                break;
            payload.resize(std::size_t(size));
            if (!payload.empty() &&
                file.read(at + 8, payload.data(), payload.size()) != payload.size())
                payload.clear();
            break;
        }
        at += 8 + size + (size & 1);
    }
    return payload;
}

wxString statusText(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return _("not enough memory");
    case VP8_STATUS_INVALID_PARAM: return _("invalid parameter");
    case VP8_STATUS_BITSTREAM_ERROR: return _("bitstream error");
    case VP8_STATUS_UNSUPPORTED_FEATURE: return _("unsupported feature");
    case VP8_STATUS_NOT_ENOUGH_DATA: return _("data stream seems to be truncated");
    default: return wxString::Format("%d", int(status));
    }
}

wxString damageReport(VP8StatusCode status)
{
    if (status == VP8_STATUS_OUT_OF_MEMORY)
        return _("WebP: not enough memory.");
    return wxString::Format(_("WebP: the picture data is damaged (%s)."), statusText(status));
}

struct AnimDecoderDelete
{
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// RGBA rows, 4 bytes a pixel, into the picture's RGB and alpha.
void split(const unsigned char* rgba, std::size_t pixels, wxImage& out)
{
    unsigned char* rgb = out.GetData();
    unsigned char* a = out.GetAlpha();
    for (std::size_t i = 0; i < pixels; ++i, rgba += 4, rgb += 3) {
        rgb[0] = rgba[0];
        rgb[1] = rgba[1];
        rgb[2] = rgba[2];
        a[i] = rgba[3];
    }
}

bool makeImage(wxImage& out, int w, int h, bool alpha)
{
    out.Create(w, h, false);
    if (!out.IsOk())
        throw std::bad_alloc();
    if (alpha) {
        out.SetAlpha();
        if (!out.HasAlpha())
            throw std::bad_alloc();
    }
    return true;
}

// The first frame of an animation on its canvas; false with the status.
bool decodeAnimation(const std::vector<unsigned char>& bytes, wxImage& out, VP8StatusCode& status)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        status = VP8_STATUS_INVALID_PARAM;
        return false;
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data = {bytes.data(), bytes.size()};
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> decoder(
        WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) || info.frame_count == 0) {
        status = VP8_STATUS_BITSTREAM_ERROR;
        return false;
    }
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || !frame) {
        status = VP8_STATUS_BITSTREAM_ERROR;
        return false;
    }
    makeImage(out, int(info.canvas_width), int(info.canvas_height), true);
    split(frame, std::size_t(info.canvas_width) * info.canvas_height, out);
    return true;
}

// A still picture; false with the status.
bool decodeStill(const std::vector<unsigned char>& bytes, const WebPBitstreamFeatures& features,
                 wxImage& out, VP8StatusCode& status)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        status = VP8_STATUS_INVALID_PARAM;
        return false;
    }
    const int w = features.width, h = features.height;
    const bool alpha = features.has_alpha != 0;
    makeImage(out, w, h, alpha);
    const std::size_t pixels = std::size_t(w) * std::size_t(h);
    std::unique_ptr<unsigned char[]> rgba;
    config.output.is_external_memory = 1;
    if (alpha) {
        // wxImage keeps alpha apart: decoded whole, then split.
        rgba.reset(new unsigned char[pixels * 4]);
        config.output.colorspace = MODE_RGBA;
        config.output.u.RGBA.rgba = rgba.get();
        config.output.u.RGBA.stride = 4 * w;
        config.output.u.RGBA.size = pixels * 4;
    } else {
        // Straight into the picture.
        config.output.colorspace = MODE_RGB;
        config.output.u.RGBA.rgba = out.GetData();
        config.output.u.RGBA.stride = 3 * w;
        config.output.u.RGBA.size = pixels * 3;
    }
    status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return false;
    if (alpha)
        split(rgba.get(), pixels, out);
    return true;
}

}  // namespace

WebpHandler::WebpHandler()
{
    m_name = wxT("WebP file");
    m_extension = wxT("webp");
    m_type = webpBitmapType;
    m_mime = wxT("image/webp");
}

bool WebpHandler::DoCanRead(wxInputStream& stream)
{
    unsigned char head[12];
    stream.Read(head, sizeof head);
    return stream.LastRead() == sizeof head && std::memcmp(head, "RIFF", 4) == 0 &&
           std::memcmp(head + 8, "WEBP", 4) == 0;
}

DecodeNeed WebpHandler::readNeed(const ByteSource& file, std::uint64_t length)
{
    DecodeNeed need;
    constexpr std::uint64_t decoderState = std::uint64_t{4} << 20;
    const std::uint64_t held = std::min(length, maxFileBytes);
    need.bytes = held + decoderState;
    // The features lie in the first chunks; a file whose first chunks are
    // large (a profile, Exif) is read further.
    WebPBitstreamFeatures features;
    VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
    std::vector<unsigned char> head;
    for (std::uint64_t want = 4096; status == VP8_STATUS_NOT_ENOUGH_DATA; want *= 16) {
        const std::uint64_t n = std::min(want, held);
        if (n == 0)
            break;
        head.resize(std::size_t(n));
        head.resize(file.read(0, head.data(), head.size()));
        status = WebPGetFeatures(head.data(), head.size(), &features);
        if (n == held || head.size() < n)
            break;
    }
    if (status != VP8_STATUS_OK || features.width <= 0 || features.height <= 0)
        return need;
    need.width = std::uint32_t(features.width);
    need.height = std::uint32_t(features.height);
    const std::uint64_t pixels = mulSat(need.width, need.height);
    const bool alpha = features.has_alpha != 0 || features.has_animation != 0;
    const std::uint64_t ours = mulSat(pixels, alpha ? 4 : 3);
    std::uint64_t transient = 0;
    if (features.has_animation) {
        // The decoder's canvas and the previous one, and a frame's own
        // lossless pixels at most the canvas' size.
        transient = mulSat(pixels, 12);
    } else {
        // The RGBA output split afterwards; lossless pixels are decoded
        // whole as 32-bit ARGB before they are written out, lossy ones a
        // band of rows at a time (and a plane for alpha).
        transient = (alpha ? mulSat(pixels, 4) : 0) +
                    (features.format == 2 ? mulSat(pixels, 4) : (alpha ? pixels : 0)) +
                    mulSat(need.width, 64);
    }
    need.bytes = held + decoderState + ours + transient;
    return need;
}

bool WebpHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int)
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
            return fail(_("WebP: the file cannot be read."));
        WebPBitstreamFeatures features;
        VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
        if (status != VP8_STATUS_OK)
            return fail(damageReport(status));
        const bool decoded = features.has_animation ? decodeAnimation(bytes, *image, status)
                                                    : decodeStill(bytes, features, *image, status);
        if (!decoded)
            return fail(damageReport(status));
        PictureMetadata meta;
        meta.icc = chunk(MemorySource(bytes.data(), bytes.size()), bytes.size(), "ICCP",
                         maxProfileSize);
        convertToSrgb(*image, meta);
        image->SetType(webpBitmapType);
        return true;
    } catch (const std::bad_alloc&) {
        return fail(_("WebP: not enough memory."));
    }
}

std::vector<unsigned char> webpExif(const ByteSource& file, std::uint64_t length)
{
    std::vector<unsigned char> exif = chunk(file, length, "EXIF", maxProfileSize);
    // Some writers keep JPEG's "Exif\0\0" in front of the TIFF structure.
    if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0)
        exif.erase(exif.begin(), exif.begin() + 6);
    return exif;
}
