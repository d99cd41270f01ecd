#include "picture/size/libraryneed.h"

#include <csetjmp>

#include <png.h>

#include "picture/formats/png.h"
#include "picture/size/needarith.h"

namespace {

struct Source
{
    const ByteSource* file;
    std::uint64_t length;
    std::uint64_t at;
};

void readBytes(png_structp png, png_bytep out, png_size_t size)
{
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    const std::size_t got = s->at < s->length ? s->file->read(s->at, out, size) : 0;
    if (got != size)
        png_error(png, "truncated");
    s->at += got;
}

[[noreturn]] void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}   // the decode itself reports what it meets

// What the PNG reader takes for a picture of `w` x `h` pixels of `channels`
// samples of `depth` bits: the picture and its alpha, and at its largest
// (an interlaced picture with alpha, whose passes come back to every row)
// its RGBA rows whole beside them; libpng holds two rows of the file's own
// width for its filters; 24 bytes a row are counted besides, as for the row
// table of the framework's handler before it.
DecodeNeed needOf(std::uint32_t w, std::uint32_t h, unsigned channels, unsigned depth)
{
    DecodeNeed n;
    n.width = w;
    n.height = h;
    const std::uint64_t pixels = need::mul(w, h);
    const std::uint64_t image = need::add(need::mul(pixels, 3), pixels);
    const std::uint64_t rows = need::add(need::mul(pixels, 4), need::mul(h, 24));
    const std::uint64_t rowBytes = need::mul(w, (std::uint64_t{channels} * depth + 7) / 8 + 1);
    n.bytes = need::peak(pixels, image, need::add(rows, need::mul(rowBytes, 2)));
    return n;
}

}

// The size is the PNG reader's own reading of the IHDR; libpng then reads
// the header on to the pixels as the decode will, and a file it refuses
// there is one of unknown size, as one whose IHDR is refused.
DecodeNeed pngNeed(const ByteSource& file, std::uint64_t length)
{
    DecodeNeed result;
    result.bytes = need::fixed;
    unsigned char head[33];
    const std::size_t got = length < sizeof head ? 0 : file.read(0, head, sizeof head);
    ByteReader in(head, got);
    const PngHeader header = readPngHeader(in);
    if (!header.sound)
        return result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png)
        return result;
    png_infop info = png_create_info_struct(png);
    Source source{&file, length, 0};
    png_uint_32 w = 0, h = 0;
    bool read = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &source, readBytes);
        png_read_info(png, info);
        png_get_IHDR(png, info, &w, &h, nullptr, nullptr, nullptr, nullptr, nullptr);
        read = true;
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!read || w != header.width || h != header.height)
        return result;
    return needOf(header.width, header.height, header.channels(), header.depth);
}
