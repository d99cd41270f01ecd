#include "picture/formats/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include <wx/log.h>
#include <wx/translation.h>

#include "picture/hugepages.h"
#include "picture/metadata/metadata.h"
#include "picture/size/libraryneed.h"

namespace {

// libjpeg's source: the stream read forward in pieces, its end made an end
// of image, and what libjpeg did not use given back to the stream at the
// end, as the framework's source does.
struct StreamSource
{
    jpeg_source_mgr manager;
    wxInputStream* stream;
    // The framework's size: libjpeg takes its fast Huffman path only with
    // enough bytes in hand, and the two paths meet damaged data with
    // different warnings, so the pieces must be cut where the framework cuts.
    JOCTET buffer[2048];
};

void initSource(j_decompress_ptr) {}

boolean fillBuffer(j_decompress_ptr cinfo)
{
    auto* s = reinterpret_cast<StreamSource*>(cinfo->src);
    s->manager.next_input_byte = s->buffer;
    s->manager.bytes_in_buffer = s->stream->Read(s->buffer, sizeof s->buffer).LastRead();
    if (s->manager.bytes_in_buffer == 0) {
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        s->manager.bytes_in_buffer = 2;
    }
    return TRUE;
}

void skipData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    auto* s = reinterpret_cast<StreamSource*>(cinfo->src);
    while (count > long(s->manager.bytes_in_buffer)) {
        count -= long(s->manager.bytes_in_buffer);
        fillBuffer(cinfo);
    }
    s->manager.next_input_byte += std::size_t(count);
    s->manager.bytes_in_buffer -= std::size_t(count);
}

void termSource(j_decompress_ptr cinfo)
{
    auto* s = reinterpret_cast<StreamSource*>(cinfo->src);
    if (s->manager.bytes_in_buffer > 0)
        s->stream->SeekI(-wxFileOffset(s->manager.bytes_in_buffer), wxFromCurrent);
}

struct Errors
{
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

// libjpeg's message first (its default, on standard error, when verbose),
// then back to LoadFile.
[[noreturn]] void onError(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->escape, 1);
}

void silent(j_common_ptr) {}

// The framework's conversion of an Adobe (inverted) CMYK pixel to RGB.
inline void cmykToRgb(unsigned char* rgb, const unsigned char* cmyk)
{
    const int k = 255 - cmyk[3];
    const int k2 = cmyk[3];
    for (int i = 0; i < 3; ++i) {
        const int c = k + k2 * (255 - cmyk[i]) / 255;
        rgb[i] = static_cast<unsigned char>(c > 255 ? 0 : 255 - c);
    }
}

// Reads every scanline of the started decompression into the picture at
// `out`, RGB rows straight into it, CMYK ones through a row of their own.
void readRows(jpeg_decompress_struct& cinfo, unsigned char* out)
{
    const std::size_t stride = std::size_t(cinfo.output_width) * 3;
    if (cinfo.out_color_space == JCS_RGB) {
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[4];
            const JDIMENSION want = std::min<JDIMENSION>(4, cinfo.output_height - cinfo.output_scanline);
            for (JDIMENSION i = 0; i < want; ++i)
                rows[i] = out + (std::size_t(cinfo.output_scanline) + i) * stride;
            jpeg_read_scanlines(&cinfo, rows, want);
        }
        return;
    }
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * 4, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* to = out + std::size_t(cinfo.output_scanline) * stride;
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1)
            continue;
        const unsigned char* from = row[0];
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x, to += 3, from += 4)
            cmykToRgb(to, from);
    }
}

}

unsigned jpegScaleForMinimum(std::uint32_t width, std::uint32_t height, std::uint32_t minWidth,
                             std::uint32_t minHeight)
{
    if (minWidth == 0 && minHeight == 0)
        return 1;
    const auto side = [](std::uint64_t n, unsigned d) { return (n + d - 1) / d; };
    for (unsigned d = 8; d > 1; d /= 2)
        if (side(width, d) >= minWidth && side(height, d) >= minHeight)
            return d;
    return 1;
}

namespace {

int jpegOrientation(const ByteSource& file)
{
    return readJpegMetadata(file).orientation;
}

}

const ScaledDecoding jpegScaledDecoding = {jpegScaleForMinimum, jpegScaledNeed, jpegOrientation,
                                           jpegMinimumWidthOption, jpegMinimumHeightOption};

JpegHandler::JpegHandler()
{
    standFor(framework);
}

bool JpegHandler::DoCanRead(wxInputStream& stream)
{
    unsigned char head[2];
    if (!stream.Read(head, sizeof head))
        return false;
    return head[0] == 0xFF && head[1] == 0xD8;
}

DecodeNeed JpegHandler::readNeed(const ByteSource& file, std::uint64_t length)
{
    return jpegNeed(file, length);
}

bool JpegHandler::SaveFile(wxImage* image, wxOutputStream& stream, bool verbose)
{
    return framework.SaveFile(image, stream, verbose);
}

bool JpegHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int)
{
    wxCHECK_MSG(image, false, "NULL image pointer");
    // Read before Destroy() forgets them.
    const unsigned maxWidth = unsigned(image->GetOptionInt(wxIMAGE_OPTION_MAX_WIDTH));
    const unsigned maxHeight = unsigned(image->GetOptionInt(wxIMAGE_OPTION_MAX_HEIGHT));
    const auto minWidth = std::uint32_t(std::max(0, image->GetOptionInt(jpegMinimumWidthOption)));
    const auto minHeight = std::uint32_t(std::max(0, image->GetOptionInt(jpegMinimumHeightOption)));
    image->Destroy();

    jpeg_decompress_struct cinfo;
    Errors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    if (!verbose)
        errors.manager.output_message = silent;
    StreamSource source;
    // Read through cinfo.src by the callbacks above.
    // cppcheck-suppress unreadVariable
    source.stream = &stream;
    source.manager.init_source = initSource;
    source.manager.fill_input_buffer = fillBuffer;
    source.manager.skip_input_data = skipData;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = termSource;
    source.manager.bytes_in_buffer = 0;
    source.manager.next_input_byte = nullptr;

    // Nothing with a destructor lives between here and the jump.
    if (setjmp(errors.escape)) {
        if (verbose)
            wxLogError(_("JPEG: Couldn't load - file is probably corrupted."));
        termSource(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        if (image->IsOk())
            image->Destroy();
        return false;
    }

    jpeg_create_decompress(&cinfo);
    cinfo.src = &source.manager;
    jpeg_read_header(&cinfo, TRUE);
    // As the framework: CMYK for CMYK and YCCK files, converted below; RGB
    // for all the rest.
    cinfo.out_color_space = cinfo.out_color_space == JCS_CMYK || cinfo.out_color_space == JCS_YCCK
                                ? JCS_CMYK
                                : JCS_RGB;
    if (minWidth != 0 || minHeight != 0) {
        cinfo.scale_denom = jpegScaleForMinimum(cinfo.image_width, cinfo.image_height, minWidth, minHeight);
    } else if (maxWidth > 0 || maxHeight > 0) {
        // The framework's halving: the first scale within the maximum.
        unsigned& scale = cinfo.scale_denom;
        while ((maxWidth && cinfo.image_width / scale > maxWidth) ||
               (maxHeight && cinfo.image_height / scale > maxHeight))
            scale *= 2;
    }
    jpeg_start_decompress(&cinfo);

    // Not cleared: libjpeg writes every byte, or the decode fails and the
    // picture goes. Its pages are advised before that first writing.
    image->Create(int(cinfo.output_width), int(cinfo.output_height), false);
    if (!image->IsOk()) {
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    image->SetMask(false);
    adviseHugePages(image->GetData(), std::size_t(cinfo.output_width) * cinfo.output_height * 3);
    readRows(cinfo, image->GetData());

    // The resolution of a JFIF APP0 marker; its unit is the framework's.
    if (cinfo.saw_JFIF_marker) {
        image->SetOption(wxIMAGE_OPTION_RESOLUTIONX, cinfo.X_density);
        image->SetOption(wxIMAGE_OPTION_RESOLUTIONY, cinfo.Y_density);
        image->SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, cinfo.density_unit);
    }
    if (cinfo.image_width != cinfo.output_width || cinfo.image_height != cinfo.output_height) {
        image->SetOption(wxIMAGE_OPTION_ORIGINAL_WIDTH, int(cinfo.image_width));
        image->SetOption(wxIMAGE_OPTION_ORIGINAL_HEIGHT, int(cinfo.image_height));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}
