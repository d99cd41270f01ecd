#include "picture/size/libraryneed.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jpegint.h>   // the input controller: whether the file has several scans

#include "picture/size/needarith.h"

namespace {

// libjpeg reads the file through this: pieces of it from the source, with
// the end of the file made an end of image as libjpeg's own sources do.
struct Source
{
    jpeg_source_mgr manager;
    const ByteSource* file;
    std::uint64_t length;
    std::uint64_t at;
    JOCTET buffer[4096];
};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillBuffer(j_decompress_ptr cinfo)
{
    auto* s = reinterpret_cast<Source*>(cinfo->src);
    const std::size_t got = s->at < s->length ? s->file->read(s->at, s->buffer, sizeof s->buffer) : 0;
    if (got == 0) {
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        s->manager.bytes_in_buffer = 2;
    } else {
        s->at += got;
        s->manager.bytes_in_buffer = got;
    }
    s->manager.next_input_byte = s->buffer;
    return TRUE;
}

void skipData(j_decompress_ptr cinfo, long count)
{
    auto* s = reinterpret_cast<Source*>(cinfo->src);
    if (count <= 0)
        return;
    const auto n = static_cast<unsigned long>(count);
    if (n <= s->manager.bytes_in_buffer) {
        s->manager.next_input_byte += n;
        s->manager.bytes_in_buffer -= n;
        return;
    }
    s->at = need::add(s->at, n - s->manager.bytes_in_buffer);
    s->manager.bytes_in_buffer = 0;
    s->manager.next_input_byte = s->buffer;
}

struct Errors
{
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

[[noreturn]] void onError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->escape, 1);
}

void onMessage(j_common_ptr) {}   // the decode itself reports what it meets

// What the decode takes once libjpeg has read the header of `cinfo`.
DecodeNeed needOf(j_decompress_ptr cinfo, unsigned denominator)
{
    // As the framework asks: RGB, or CMYK for CMYK and YCCK files, which it
    // converts itself.
    cinfo->out_color_space = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK
                                 ? JCS_CMYK
                                 : JCS_RGB;
    cinfo->scale_num = 1;
    cinfo->scale_denom = denominator;
    jpeg_calc_output_dimensions(cinfo);
    DecodeNeed n;
    n.width = cinfo->output_width;
    n.height = cinfo->output_height;
    const std::uint64_t pixels = need::mul(n.width, n.height);
    const std::uint64_t image = need::mul(pixels, 3);
    // A file of several scans (progressive, or components in scans of their
    // own) is decoded from a store of every coefficient, 64 of 2 bytes a
    // block, in whole units of each component's sampling; one scan needs a
    // band of rows only.
    std::uint64_t transient = 0;
    if (cinfo->inputctl->has_multiple_scans) {
        for (int c = 0; c < cinfo->num_components; ++c) {
            const jpeg_component_info& comp = cinfo->comp_info[c];
            auto roundUp = [](std::uint64_t v, std::uint64_t to) { return to == 0 ? v : (v + to - 1) / to * to; };
            transient = need::add(
                transient, need::mul(need::mul(roundUp(comp.width_in_blocks, unsigned(comp.h_samp_factor)),
                                               roundUp(comp.height_in_blocks, unsigned(comp.v_samp_factor))),
                                     DCTSIZE2 * sizeof(JCOEF)));
        }
    }
    const std::uint64_t band =
        need::mul(need::mul(n.width, std::uint64_t{16} * 4), unsigned(cinfo->num_components));
    n.bytes = need::peak(pixels, image, need::add(transient, band));
    return n;
}

}

DecodeNeed jpegNeed(const ByteSource& file, std::uint64_t length)
{
    return jpegScaledNeed(file, length, 1);
}

DecodeNeed jpegScaledNeed(const ByteSource& file, std::uint64_t length, unsigned denominator)
{
    jpeg_decompress_struct cinfo = {};
    Errors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.output_message = onMessage;
    Source source;
    source.manager.init_source = initSource;
    source.manager.fill_input_buffer = fillBuffer;
    source.manager.skip_input_data = skipData;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = termSource;
    source.manager.bytes_in_buffer = 0;
    source.manager.next_input_byte = nullptr;
    // Read through cinfo.src by the callbacks above.
    // cppcheck-suppress unreadVariable
    source.file = &file;
    source.length = length;
    // cppcheck-suppress unreadVariable
    source.at = 0;

    DecodeNeed result;
    result.bytes = need::fixed;
    // Nothing with a destructor lives between here and the jump.
    if (setjmp(errors.escape) == 0) {
        jpeg_create_decompress(&cinfo);
        cinfo.src = &source.manager;
        if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK)
            result = needOf(&cinfo, denominator);
    }
    jpeg_destroy_decompress(&cinfo);
    return result;
}
