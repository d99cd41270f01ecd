#include "picture/formats/png.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>
#include <zlib.h>

#include <wx/log.h>
#include <wx/palette.h>
#include <wx/translation.h>

#include "picture/hugepages.h"
#include "picture/size/libraryneed.h"
#include "picture/size/picturelimit.h"

namespace {

constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// libpng's default limit on a side, which the framework's handler keeps.
constexpr std::uint32_t largestSide = PNG_USER_WIDTH_MAX;

bool depthFits(unsigned colour, unsigned depth)
{
    switch (colour) {
    case PNG_COLOR_TYPE_GRAY: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case PNG_COLOR_TYPE_PALETTE: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA: return depth == 8 || depth == 16;
    default: return false;
    }
}

// The file's bytes as libpng asks for them: read from the stream a window
// at a time, through the bounded reader. The window's bytes libpng did not
// take are given back to the stream at the end, so that it stands where
// libpng stopped, as it does under the framework's handler.
class StreamBytes
{
public:
    // The window is filled from the stream before any byte of it is read.
    // cppcheck-suppress uninitMemberVar
    explicit StreamBytes(wxInputStream& stream) : stream(stream) {}

    // The next bytes in the window, at least `n` if the file has them.
    ByteReader& ahead(std::size_t n)
    {
        if (in.remaining() < n && !ended)
            refill();
        return in;
    }

    // `n` bytes into `out`; those past the file's end are zeros, as the
    // framework's streams give libpng under its handler: a file cut short
    // then fails with the same words.
    void give(unsigned char* out, std::size_t n)
    {
        while (n != 0) {
            if (in.remaining() == 0 && (ended || !refill()))
                break;
            const std::size_t k = std::min(n, in.remaining());
            std::memcpy(out, in.take(k), k);
            out += k;
            n -= k;
        }
        std::memset(out, 0, n);
    }

    void giveBack()
    {
        if (in.remaining() != 0)
            stream.SeekI(-wxFileOffset(in.remaining()), wxFromCurrent);
        in = ByteReader(window, 0);
    }

private:
    // Keeps what is left of the window at its start, then fills the rest.
    bool refill()
    {
        const std::size_t kept = in.remaining();
        if (kept != 0)
            std::memmove(window, in.take(kept), kept);
        stream.Read(window + kept, sizeof window - kept);
        const std::size_t got = stream.LastRead();
        ended = got < sizeof window - kept;
        in = ByteReader(window, kept + got);
        return kept + got != 0;
    }

    wxInputStream& stream;
    unsigned char window[64 * 1024];
    ByteReader in{window, 0};
    bool ended = false;
};

// What one decoding holds, outside the frame that libpng's errors jump out
// of: freed whichever way it ends.
struct Decoding
{
    StreamBytes* source = nullptr;
    bool verbose = true;
    png_structp png = nullptr;
    png_infop info = nullptr;
    unsigned char* rows = nullptr;    // RGBA rows on their way into the picture
    unsigned char* alpha = nullptr;   // where the next pixel's alpha goes, once made
    bool ok = false;

    Decoding() = default;
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;
    ~Decoding()
    {
        std::free(rows);
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }

    void run(wxImage* image, const PngHeader& header);
    void split(wxImage* image, const unsigned char* rgba, std::uint32_t y);
};

Decoding& decodingOf(png_structp png)
{
    return *static_cast<Decoding*>(png_get_io_ptr(png));
}

void readBytes(png_structp png, png_bytep out, png_size_t size)
{
    decodingOf(png).source->give(out, size);
}

void onWarning(png_structp png, png_const_charp message)
{
    if (decodingOf(png).verbose)
        wxLogWarning("%s", wxString::FromAscii(message));
}

// As the framework's: libpng's message whether verbose or not, then back
// out of libpng.
[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    wxLogWarning("%s", wxString::FromAscii(message));
    png_longjmp(png, 1);
}

// The RGBA pixels of row `y` into the picture; its alpha made at the first
// pixel that is not opaque, the pixels before it opaque, as the framework
// makes it.
void Decoding::split(wxImage* image, const unsigned char* rgba, std::uint32_t y)
{
    const auto width = std::uint32_t(image->GetWidth());
    unsigned char* rgb = image->GetData() + std::size_t(y) * width * 3;
    for (std::uint32_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        if (rgba[3] != 0xFF && !alpha) {
            image->SetAlpha();
            const std::size_t before = std::size_t(y) * width + x;
            adviseHugePages(image->GetAlpha(), std::size_t(width) * std::size_t(image->GetHeight()));
            std::memset(image->GetAlpha(), 0xFF, before);
            alpha = image->GetAlpha() + before;
        }
        if (alpha)
            *alpha++ = rgba[3];
        rgb[0] = rgba[0];
        rgb[1] = rgba[1];
        rgb[2] = rgba[2];
    }
}

// The framework's steps in its order, the picture sized from `header`. Its
// state is the Decoding's, which libpng's errors leave whole.
void Decoding::run(wxImage* image, const PngHeader& header)
{
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png)
        return;
    png_set_read_fn(png, this, readBytes);
    info = png_create_info_struct(png);
    if (!info)
        return;
    if (setjmp(png_jmpbuf(png)))
        return;

    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    // libpng read the header this reader sized the picture by.
    if (!header.sound || width != header.width || height != header.height ||
        unsigned(colour) != header.colour || unsigned(depth) != header.depth ||
        (interlace == PNG_INTERLACE_ADAM7) != header.interlaced)
        return;

    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    png_set_packing(png);

    // Where the framework's picture would fail to be made.
    if (!frameworkCanHold(width, height))
        return;
    image->Create(int(width), int(height), false);
    if (!image->IsOk())
        return;

    const bool withAlpha =
        (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t stride = std::size_t(width) * (withAlpha ? 4 : 3);
    if (png_get_rowbytes(png, info) != stride)
        return;

    // Not cleared: libpng writes every row, or the decode fails and the
    // picture goes. Its pages are advised before that first writing.
    unsigned char* const data = image->GetData();
    adviseHugePages(data, std::size_t(width) * height * 3);
    if (!withAlpha) {
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, data + y * stride, nullptr);
    } else {
        // An interlaced picture's passes each come back to its rows: they
        // are kept whole until the last, one row is enough otherwise. Not
        // advised for huge pages: those rows are written a pass at a time
        // and let go at once, and so advised a 12 MP picture decoded 6 %
        // slower.
        const std::size_t held = passes > 1 ? std::size_t(height) : 1;
        rows = static_cast<unsigned char*>(std::malloc(stride * held));
        if (!rows)
            return;
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y) {
                unsigned char* row = rows + (passes > 1 ? y * stride : 0);
                png_read_row(png, row, nullptr);
                if (pass == passes - 1)
                    split(image, row, y);
            }
    }
    png_read_end(png, info);

    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &palette, &count);
        std::vector<unsigned char> r(std::size_t(std::max(count, 0))), g(r.size()), b(r.size());
        for (std::size_t i = 0; i < r.size(); ++i) {
            r[i] = palette[i].red;
            g[i] = palette[i].green;
            b[i] = palette[i].blue;
        }
        image->SetPalette(wxPalette(count, r.data(), g.data(), b.data()));
    }

    // The resolution, as the framework sets it.
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) == PNG_INFO_pHYs) {
        wxImageResolution res = wxIMAGE_RESOLUTION_CM;
        if (unit == PNG_RESOLUTION_METER) {
            // In centimetres, as text, not to lose a fraction.
            image->SetOption(wxIMAGE_OPTION_RESOLUTIONX, wxString::FromCDouble(double(resX) / 100.0, 2));
            image->SetOption(wxIMAGE_OPTION_RESOLUTIONY, wxString::FromCDouble(double(resY) / 100.0, 2));
        } else {
            if (unit != PNG_RESOLUTION_UNKNOWN)
                wxLogWarning(_("Unknown PNG resolution unit %d"), unit);
            image->SetOption(wxIMAGE_OPTION_RESOLUTIONX, int(resX));
            image->SetOption(wxIMAGE_OPTION_RESOLUTIONY, int(resY));
            res = wxIMAGE_RESOLUTION_NONE;
        }
        image->SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, res);
    }
    ok = true;
}

}  // namespace

unsigned PngHeader::channels() const
{
    switch (colour) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

PngHeader readPngHeader(ByteReader& in)
{
    PngHeader h;
    const unsigned char* sig = in.take(sizeof signature);
    const std::uint32_t length = in.be32();
    const unsigned char* chunk = in.take(4 + 13);
    const std::uint32_t crc = in.be32();
    if (!in.ok() || std::memcmp(sig, signature, sizeof signature) != 0 || length != 13 ||
        std::memcmp(chunk, "IHDR", 4) != 0 ||
        crc != std::uint32_t(crc32(crc32(0, nullptr, 0), chunk, 4 + 13)))
        return h;
    ByteReader fields(chunk + 4, 13);
    h.width = fields.be32();
    h.height = fields.be32();
    h.depth = fields.u8();
    h.colour = fields.u8();
    const unsigned compression = fields.u8(), filter = fields.u8(), interlace = fields.u8();
    h.interlaced = interlace == PNG_INTERLACE_ADAM7;
    h.sound = h.width != 0 && h.height != 0 && h.width <= largestSide && h.height <= largestSide &&
              depthFits(h.colour, h.depth) && compression == PNG_COMPRESSION_TYPE_BASE &&
              filter == PNG_FILTER_TYPE_BASE && interlace <= PNG_INTERLACE_ADAM7;
    return h;
}

PngHandler::PngHandler()
{
    standFor(framework);
}

bool PngHandler::DoCanRead(wxInputStream& stream)
{
    unsigned char head[4];
    if (!stream.Read(head, sizeof head))
        return false;
    return std::memcmp(head, signature, sizeof head) == 0;
}

DecodeNeed PngHandler::readNeed(const ByteSource& file, std::uint64_t length)
{
    return pngNeed(file, length);
}

bool PngHandler::SaveFile(wxImage* image, wxOutputStream& stream, bool verbose)
{
    return framework.SaveFile(image, stream, verbose);
}

bool PngHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int)
{
    wxCHECK_MSG(image, false, "NULL image pointer");
    image->Destroy();
    StreamBytes source(stream);
    ByteReader head = source.ahead(33).part(0, 33);
    const PngHeader header = readPngHeader(head);
    {
        Decoding decoding;
        decoding.source = &source;
        decoding.verbose = verbose;
        decoding.run(image, header);
        source.giveBack();
        if (decoding.ok)
            return true;
    }
    if (verbose)
        wxLogError(_("Couldn't load a PNG image - file is corrupted or not enough memory."));
    if (image->IsOk())
        image->Destroy();
    return false;
}
