#include "picture/formats/jxl.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <wx/log.h>
#include <wx/translation.h>

#include "picture/formats/bytereader.h"
#include "picture/codecmessages.h"
#include "picture/colour/colourprofile.h"
#include "picture/metadata/exif.h"
#include "picture/reduce/rows.h"

namespace {

struct DecoderFree
{
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
using Decoder = std::unique_ptr<JxlDecoder, DecoderFree>;

// Destroying the runner joins its threads: none outlives the decode.
struct RunnerFree
{
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};
using Runner = std::unique_ptr<void, RunnerFree>;

// The most pixels a picture may have: the framework's wxImage counts its
// bytes in int.
constexpr std::uint64_t mostPixels = std::uint64_t(std::numeric_limits<int>::max()) / 4;

// The size of the picture as it is shown: libjxl gives the stored size, and
// turns orientations 5 to 8 on their side.
void uprightSize(const JxlBasicInfo& info, std::uint32_t& width, std::uint32_t& height)
{
    const bool transposed = info.orientation >= JXL_ORIENT_TRANSPOSE;
    width = transposed ? info.ysize : info.xsize;
    height = transposed ? info.xsize : info.ysize;
}

// Whether the pixels libjxl gives are sRGB already.
bool isSrgb(const JxlColorEncoding& c)
{
    return c.color_space == JXL_COLOR_SPACE_RGB && c.white_point == JXL_WHITE_POINT_D65 &&
           c.primaries == JXL_PRIMARIES_SRGB && c.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// The profile of the pixels libjxl gives; empty when they are sRGB or the
// file says nothing libjxl can describe.
std::vector<unsigned char> dataProfile(const JxlDecoder* decoder)
{
    JxlColorEncoding encoding;
    if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                           &encoding) == JXL_DEC_SUCCESS && isSrgb(encoding))
        return {};
    std::size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
            JXL_DEC_SUCCESS || size == 0 || size > maxProfileSize)
        return {};
    std::vector<unsigned char> icc(size);
    if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                       icc.data(), icc.size()) != JXL_DEC_SUCCESS)
        return {};
    return icc;
}

// The index of the alpha channel among the extra channels, or -1.
int alphaChannel(const JxlDecoder* decoder, const JxlBasicInfo& info)
{
    for (std::uint32_t i = 0; i < info.num_extra_channels; ++i) {
        JxlExtraChannelInfo extra;
        if (JxlDecoderGetExtraChannelInfo(decoder, i, &extra) == JXL_DEC_SUCCESS &&
            extra.type == JXL_CHANNEL_ALPHA)
            return int(i);
    }
    return -1;
}

}  // namespace

bool decodeJxl(const unsigned char* data, std::size_t size, wxImage& image, wxString& error)
{
    const CodecMessages messages("JPEG XL: ", "./lib/jxl/");
    const wxString damaged = _("JPEG XL: the picture data is damaged.");
    const wxString truncated = _("JPEG XL: data stream seems to be truncated.");
    const Decoder decoder(JxlDecoderCreate(nullptr));
    std::size_t workers = JxlThreadParallelRunnerDefaultNumWorkerThreads();
    if (const std::size_t most = rowThreadLimit())
        workers = std::min(workers, most - 1);
    const Runner runner(JxlThreadParallelRunnerCreate(nullptr, workers));
    if (!decoder || !runner) {
        error = _("JPEG XL: not enough memory.");
        return false;
    }
    JxlDecoder* const d = decoder.get();
    if (JxlDecoderSetParallelRunner(d, JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS ||
        JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                         JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        // The decoder turns the picture upright; nothing after it does again.
        JxlDecoderSetKeepOrientation(d, JXL_FALSE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetUnpremultiplyAlpha(d, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(d, data, size) != JXL_DEC_SUCCESS) {
        error = damaged;
        return false;
    }
    // The input is left open: libjxl prints a line of its own on standard
    // error when a closed input ends too soon, and tells the same by
    // asking for more.

    // The colour straight into the framework's picture, the alpha into its
    // alpha plane: no copy of the pixels is made.
    const JxlPixelFormat rgb = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const JxlPixelFormat grey = {1, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlBasicInfo info;
    std::memset(&info, 0, sizeof info);
    int alpha = -1;
    PictureMetadata meta;
    wxImage picture;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(d);
        switch (status) {
        case JXL_DEC_BASIC_INFO: {
            if (JxlDecoderGetBasicInfo(d, &info) != JXL_DEC_SUCCESS) {
                error = damaged;
                return false;
            }
            std::uint32_t width = 0, height = 0;
            uprightSize(info, width, height);
            if (width == 0 || height == 0 || std::uint64_t(width) * height > mostPixels) {
                error = damaged;
                return false;
            }
            alpha = info.alpha_bits ? alphaChannel(d, info) : -1;
            picture.Create(int(width), int(height), false);
            if (!picture.IsOk()) {
                error = _("JPEG XL: not enough memory.");
                return false;
            }
            if (alpha >= 0) {
                picture.SetAlpha();
                if (!picture.HasAlpha()) {
                    error = _("JPEG XL: not enough memory.");
                    return false;
                }
            }
            break;
        }
        case JXL_DEC_COLOR_ENCODING:
            meta.icc = dataProfile(d);
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            const std::size_t pixels =
                std::size_t(picture.GetWidth()) * std::size_t(picture.GetHeight());
            std::size_t need = 0;
            if (!picture.IsOk() ||
                JxlDecoderImageOutBufferSize(d, &rgb, &need) != JXL_DEC_SUCCESS ||
                need != 3 * pixels ||
                JxlDecoderSetImageOutBuffer(d, &rgb, picture.GetData(), need) != JXL_DEC_SUCCESS ||
                (alpha >= 0 &&
                 (JxlDecoderExtraChannelBufferSize(d, &grey, &need, std::uint32_t(alpha)) !=
                      JXL_DEC_SUCCESS ||
                  need != pixels ||
                  JxlDecoderSetExtraChannelBuffer(d, &grey, picture.GetAlpha(), need,
                                                  std::uint32_t(alpha)) != JXL_DEC_SUCCESS))) {
                error = damaged;
                return false;
            }
            break;
        }
        case JXL_DEC_FULL_IMAGE:
        case JXL_DEC_SUCCESS:
            // The first frame of an animation is the picture, as for GIF.
            convertToSrgb(picture, meta);
            image = picture;
            return true;
        case JXL_DEC_NEED_MORE_INPUT:
            error = truncated;
            return false;
        default:
            error = damaged;
            return false;
        }
    }
}

JxlHandler::JxlHandler()
{
    m_name = wxT("JPEG XL file");
    m_extension = wxT("jxl");
    m_type = jxlBitmapType;
    m_mime = wxT("image/jxl");
}

bool JxlHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int)
{
    wxString error;
    try {
        std::vector<unsigned char> bytes;
        if (!readWholeStream(stream, bytes, std::numeric_limits<std::size_t>::max()))
            error = _("JPEG XL: error reading the file.");
        else if (decodeJxl(bytes.data(), bytes.size(), *image, error))
            return true;
    } catch (const std::bad_alloc&) {
        error = _("JPEG XL: not enough memory.");
    }
    image->Destroy();
    if (verbose)
        wxLogError("%s", error);
    return false;
}

DecodeNeed JxlHandler::readNeed(const ByteSource& file, std::uint64_t length)
{
    DecodeNeed need;
    // What a failed decode takes: the file's bytes, which it holds.
    need.bytes = length;
    // The header is near the start, after whatever boxes come first (Exif,
    // XMP): read more of the file until libjxl has what it needs.
    std::vector<unsigned char> head;
    for (std::uint64_t want = 65536;; want *= 4) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(want, length));
        head.resize(n);
        head.resize(file.read(0, head.data(), n));
        const CodecMessages messages("JPEG XL: ", "./lib/jxl/");
        const Decoder decoder(JxlDecoderCreate(nullptr));
        if (!decoder ||
            JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO) != JXL_DEC_SUCCESS ||
            JxlDecoderSetInput(decoder.get(), head.data(), head.size()) != JXL_DEC_SUCCESS)
            return need;
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        JxlBasicInfo info;
        if (status == JXL_DEC_BASIC_INFO &&
            JxlDecoderGetBasicInfo(decoder.get(), &info) == JXL_DEC_SUCCESS) {
            uprightSize(info, need.width, need.height);
            const std::uint64_t pixels = std::uint64_t(need.width) * need.height;
            // The framework's picture (with its alpha plane) and libjxl's
            // buffers at their largest. libjxl 0.7 decodes colour a group
            // at a time, straight into the picture (measured on 24 MP: 3.4
            // bytes a pixel for a lossy photo, 1.9 for a lossless one),
            // but a picture with alpha in whole frames of floats (44 bytes
            // a pixel, djxl's too).
            need.bytes = length + pixels * (info.alpha_bits ? 4 + 48 : 3 + 5);
            return need;
        }
        if (status != JXL_DEC_NEED_MORE_INPUT || head.size() == length || head.size() < n)
            return need;
    }
}

bool JxlHandler::DoCanRead(wxInputStream& stream)
{
    // A codestream starts with 2 bytes, the container with a 12-byte box.
    unsigned char signature[12];
    stream.Read(signature, sizeof signature);
    const JxlSignature found = JxlSignatureCheck(signature, stream.LastRead());
    return found == JXL_SIG_CODESTREAM || found == JXL_SIG_CONTAINER;
}

std::string jxlExifDate(const unsigned char* data, std::size_t size)
{
    const CodecMessages messages("JPEG XL: ", "./lib/jxl/");
    const Decoder decoder(JxlDecoderCreate(nullptr));
    if (!decoder)
        return {};
    JxlDecoder* const d = decoder.get();
    if (JxlDecoderSubscribeEvents(d, JXL_DEC_BOX) != JXL_DEC_SUCCESS ||
        JxlDecoderSetDecompressBoxes(d, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(d, data, size) != JXL_DEC_SUCCESS)
        return {};
    // Left open, as for decoding: the end of the file ends the last box.
    std::vector<unsigned char> exif;
    bool inExif = false;
    std::size_t filled = 0;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(d);
        if (inExif && (status == JXL_DEC_BOX || status == JXL_DEC_SUCCESS ||
                       status == JXL_DEC_NEED_MORE_INPUT)) {
            // The box ends: its body is a 4-byte offset to the TIFF structure.
            exif.resize(filled - JxlDecoderReleaseBoxBuffer(d));
            ByteReader body(exif.data(), exif.size());
            const std::uint32_t offset = body.be32();
            if (!body.ok() || offset > body.remaining())
                return {};
            return tiffDateTimeOriginal(exif.data() + 4 + offset, exif.size() - 4 - offset);
        }
        if (status == JXL_DEC_BOX) {
            JxlBoxType type;
            if (JxlDecoderGetBoxType(d, type, JXL_TRUE) != JXL_DEC_SUCCESS)
                return {};
            if (std::memcmp(type, "Exif", 4) == 0) {
                inExif = true;
                exif.resize(std::size_t{64} * 1024);
                filled = exif.size();
                if (JxlDecoderSetBoxBuffer(d, exif.data(), exif.size()) != JXL_DEC_SUCCESS)
                    return {};
            }
        } else if (status == JXL_DEC_BOX_NEED_MORE_OUTPUT && inExif) {
            // A larger buffer: what was written stays, the rest follows it.
            const std::size_t left = JxlDecoderReleaseBoxBuffer(d);
            const std::size_t written = filled - left;
            if (exif.size() >= maxProfileSize)
                return {};
            exif.resize(exif.size() * 2);
            filled = exif.size();
            if (JxlDecoderSetBoxBuffer(d, exif.data() + written, exif.size() - written) !=
                JXL_DEC_SUCCESS)
                return {};
        } else {
            return {};
        }
    }
}
