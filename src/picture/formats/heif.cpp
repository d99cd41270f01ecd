#include "picture/formats/heif.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include <libheif/heif.h>

#include <wx/log.h>
#include <wx/translation.h>

#include "picture/formats/bytereader.h"
#include "picture/codecmessages.h"
#include "picture/colour/codedcolour.h"
#include "picture/colour/colourprofile.h"
#include "picture/formattable.h"
#include "picture/formats/heifturn.h"
#include "picture/formats/samplerow.h"
#include "picture/metadata/orientation.h"
#include "picture/reduce/rows.h"

namespace {

struct ContextFree
{
    void operator()(heif_context* c) const { heif_context_free(c); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;

struct HandleRelease
{
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;

struct ImageRelease
{
    void operator()(heif_image* i) const { heif_image_release(i); }
};
using Image = std::unique_ptr<heif_image, ImageRelease>;

struct OptionsFree
{
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

struct NclxFree
{
    void operator()(heif_color_profile_nclx* n) const { heif_nclx_color_profile_free(n); }
};
using Nclx = std::unique_ptr<heif_color_profile_nclx, NclxFree>;

// The most a HEIF file is read into memory for: far past any photograph.
constexpr std::uint64_t maxFileBytes = std::uint64_t{2} << 30;

// libheif reads the container through this, straight from the file: the
// header pass before decoding and the maker's Exif read need no copy of it.
struct SourceReader
{
    const ByteSource* file;
    std::uint64_t length;
    std::uint64_t pos = 0;
};

std::int64_t readerPosition(void* user)
{
    return std::int64_t(static_cast<SourceReader*>(user)->pos);
}

int readerRead(void* data, size_t size, void* user)
{
    auto* s = static_cast<SourceReader*>(user);
    if (size == 0)
        return 0;
    if (size > s->length || s->pos > s->length - size || s->file->read(s->pos, data, size) != size)
        return 1;
    s->pos += size;
    return 0;
}

int readerSeek(std::int64_t position, void* user)
{
    auto* s = static_cast<SourceReader*>(user);
    if (position < 0 || std::uint64_t(position) > s->length)
        return 1;
    s->pos = std::uint64_t(position);
    return 0;
}

heif_reader_grow_status readerWait(std::int64_t target, void* user)
{
    const auto* s = static_cast<SourceReader*>(user);
    return target >= 0 && std::uint64_t(target) <= s->length ? heif_reader_grow_status_size_reached
                                                             : heif_reader_grow_status_size_beyond_eof;
}

heif_reader makeReader()
{
    heif_reader r{};
    r.reader_api_version = 1;
    r.get_position = readerPosition;
    r.read = readerRead;
    r.seek = readerSeek;
    r.wait_for_file_size = readerWait;
    return r;
}

// The primary image of a file whose container was read, or why not.
struct Primary
{
    // Declared first, so that it outlives the context that reads through it.
    std::unique_ptr<SourceReader> source;
    Context context;
    Handle handle;
    heif_error error{heif_error_Ok, heif_suberror_Unspecified, ""};

    bool ok() const { return error.code == heif_error_Ok && handle; }
};

void takePrimary(Primary& p, heif_error read)
{
    p.error = read;
    if (read.code != heif_error_Ok)
        return;
    heif_image_handle* handle = nullptr;
    p.error = heif_context_get_primary_image_handle(p.context.get(), &handle);
    p.handle.reset(handle);
}

// Tiles are decoded on libheif's own threads, fewer where the load is held
// to fewer (see limitRowThreads).
void limitTileThreads(heif_context* context)
{
    if (const std::size_t most = rowThreadLimit())
        heif_context_set_max_decoding_threads(context, int(std::min<std::size_t>(most - 1, 64)));
}

Primary openFile(const ByteSource& file, std::uint64_t length)
{
    Primary p;
    p.context.reset(heif_context_alloc());
    if (!p.context) {
        p.error = {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"};
        return p;
    }
    limitTileThreads(p.context.get());
    static const heif_reader reader = makeReader();
    // libheif reads items' data through it when they are asked for, for as
    // long as the context lives.
    p.source.reset(new SourceReader{&file, length});
    takePrimary(p, heif_context_read_from_reader(p.context.get(), &reader, p.source.get(), nullptr));
    return p;
}

Primary openMemory(const std::vector<unsigned char>& bytes)
{
    Primary p;
    p.context.reset(heif_context_alloc());
    if (!p.context) {
        p.error = {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"};
        return p;
    }
    limitTileThreads(p.context.get());
    takePrimary(p, heif_context_read_from_memory_without_copy(p.context.get(), bytes.data(),
                                                              bytes.size(), nullptr));
    return p;
}

wxString damageReport(const heif_error& e)
{
    wxString what = e.message ? wxString::FromUTF8(e.message) : wxString();
    what.Trim().Trim(false);
    if (what.empty())
        what = wxString::Format("%d", int(e.code));
    if (e.code == heif_error_Memory_allocation_error)
        return _("HEIF: not enough memory.");
    if (e.code == heif_error_Unsupported_feature || e.code == heif_error_Unsupported_filetype)
        return wxString::Format(_("HEIF: the picture uses what cannot be decoded here (%s)."), what);
    return wxString::Format(_("HEIF: the picture data is damaged (%s)."), what);
}


// What is known of the image's colour before decoding: its ICC profile,
// else its coded primaries and transfer.
struct Colour
{
    std::vector<unsigned char> icc;
    bool coded = false;
    int primaries = 2;
    int transfer = 2;
};

Colour colourOf(const heif_image_handle* handle, const heif_image* image)
{
    Colour c;
    const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    if (size > 0 && size <= maxProfileSize) {
        c.icc.resize(size);
        if (heif_image_handle_get_raw_color_profile(handle, c.icc.data()).code != heif_error_Ok)
            c.icc.clear();
    }
    if (!c.icc.empty())
        return c;
    // libheif may give a profile with its error (code points it does not
    // know): owned, and freed, either way.
    heif_color_profile_nclx* nclx = nullptr;
    const bool inContainer = heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok;
    Nclx owned(nclx);
    if (!inContainer || !owned) {
        // The coded colour of the bitstream itself, when the container has none.
        nclx = nullptr;
        const bool inStream = heif_image_get_nclx_color_profile(image, &nclx).code == heif_error_Ok;
        owned.reset(nclx);
        if (!inStream)
            owned.reset();
    }
    if (owned) {
        c.coded = true;
        c.primaries = int(owned->color_primaries);
        c.transfer = int(owned->transfer_characteristics);
    }
    return c;
}

// The decoded interleaved samples copied into the picture, over bands of
// rows on several threads.
void fill(wxImage& out, const unsigned char* data, int stride, bool deep, int bits, bool alpha,
          const CodedColourTransform* transform)
{
    const std::size_t w = std::size_t(out.GetWidth());
    const std::size_t h = std::size_t(out.GetHeight());
    unsigned char* const rgb = out.GetData();
    unsigned char* const a = alpha ? out.GetAlpha() : nullptr;
    constexpr std::size_t perThread = std::size_t{1} << 20;
    parallelRows(h, std::max<std::size_t>(1, perThread / std::max<std::size_t>(w, 1)),
                 [&](std::size_t first, std::size_t last) {
        std::vector<std::uint16_t> row(deep ? w * 4 : 0);
        for (std::size_t y = first; y < last; ++y)
            writeSampleRow(data + y * std::size_t(stride), w, deep, bits, alpha, transform,
                           rgb + y * w * 3, a ? a + y * w : nullptr, row.data());
    });
}

// Decodes the primary image into `out`, turned by the container's `turn`;
// false with libheif's error.
bool decode(const heif_image_handle* handle, const HeifTurn& turn, wxImage& out, heif_error& error)
{
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE
                                             : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA
                                             : heif_chroma_interleaved_RGB);
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options)
        throw std::bad_alloc();
    // irot, imir and clap applied by libheif, once; but libheif mirrors
    // only 8-bit planes, so a deeper mirrored picture is decoded as stored
    // and turned by the orientation step (its clean aperture, which no
    // camera writes, left out).
    const bool ownTurn = deep && turn.mirror >= 0;
    options->ignore_transformations = ownTurn ? 1 : 0;
    options->convert_hdr_to_8bit = 0;      // rounded below, after any tone mapping
    heif_image* decoded = nullptr;
    {
        const CodecMessages messages("HEIF: ");
        error = heif_decode_image(handle, &decoded, heif_colorspace_RGB, chroma, options.get());
    }
    const Image image(decoded);
    if (error.code != heif_error_Ok || !image)
        return false;

    int stride = 0;
    const unsigned char* data =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    const int bits = deep ? heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved)
                          : 8;
    const std::size_t sampleBytes = deep ? 2 : 1;
    if (!data || w <= 0 || h <= 0 || bits < 8 || bits > 16 ||
        std::size_t(stride) < std::size_t(w) * (alpha ? 4 : 3) * sampleBytes) {
        error = {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "no picture decoded"};
        return false;
    }

    const Colour colour = colourOf(handle, image.get());
    CodedColourTransform transform;
    const bool convertCoded = colour.icc.empty() && colour.coded &&
                              !isSrgbCoded(colour.primaries, colour.transfer) &&
                              transform.build(colour.primaries, colour.transfer, bits);

    out.Create(w, h, false);
    if (!out.IsOk())
        throw std::bad_alloc();
    if (alpha) {
        out.SetAlpha();
        if (!out.HasAlpha())
            throw std::bad_alloc();
    }
    fill(out, data, stride, deep, bits, alpha, convertCoded ? &transform : nullptr);
    if (!colour.icc.empty()) {
        PictureMetadata meta;
        meta.icc = colour.icc;
        convertToSrgb(out, meta);
    }
    if (ownTurn)
        applyOrientation(out, orientationOfTurn(turn.quarters, turn.mirror));
    return true;
}

// Memory of libheif's and the codecs' own state, tables and the tiles of a
// grid in flight, beyond the pictures counted below.
constexpr std::uint64_t decoderState = std::uint64_t{16} << 20;

std::uint64_t mulSat(std::uint64_t a, std::uint64_t b)
{
    return a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a
               ? std::numeric_limits<std::uint64_t>::max()
               : a * b;
}

}  // namespace

HeifHandler::HeifHandler()
{
    m_name = wxT("HEIF file");
    m_extension = wxT("heic");
    m_altExtensions.Add(wxT("heif"));
    m_altExtensions.Add(wxT("avif"));
    m_type = heifBitmapType;
    m_mime = wxT("image/heif");
    // Loads the codec plugins once, before any decode may run on a thread.
    heif_init(nullptr);
}

bool HeifHandler::DoCanRead(wxInputStream& stream)
{
    unsigned char head[64];
    stream.Read(head, sizeof head);
    const std::size_t got = stream.LastRead();
    if (got < 12)
        return false;
    const heif_filetype_result kind = heif_check_filetype(head, int(got));
    // Files libheif knows but cannot decode are claimed too, for a report
    // naming them rather than no handler at all.
    return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

DecodeNeed HeifHandler::readNeed(const ByteSource& file, std::uint64_t length)
{
    DecodeNeed need;
    // The file's bytes, which the decoder holds whole.
    const std::uint64_t held = std::min(length, maxFileBytes);
    need.bytes = held + decoderState;
    const Primary p = openFile(file, length);
    if (!p.ok())
        return need;
    const int w = heif_image_handle_get_width(p.handle.get());
    const int h = heif_image_handle_get_height(p.handle.get());
    if (w <= 0 || h <= 0)
        return need;
    need.width = std::uint32_t(w);
    need.height = std::uint32_t(h);
    const bool alpha = heif_image_handle_has_alpha_channel(p.handle.get()) != 0;
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(p.handle.get()) > 8;
    unsigned char head[12] = {};
    const bool av1 = file.read(0, head, sizeof head) == sizeof head &&
                     heif_main_brand(head, sizeof head) == heif_avif;
    // Bytes a pixel at the peak, measured on 12-megapixel photos (4:2:0, as
    // cameras and encoders write them): the codec's picture and libheif's
    // copy of it, the interleaved RGB(A) libheif converts them to (16 bits
    // a sample for deeper pictures, through an intermediate 4:4:4 image),
    // the picture of ours made from that; dav1d, the AV1 decoder, holds
    // the whole frame's coefficients at 32 bits when it runs on several
    // threads. An alpha plane is decoded as a picture of its own.
    const std::uint64_t tenths = (av1 ? (deep ? 260 : 140) : (deep ? 140 : 70)) +
                                 (alpha ? (deep ? 80 : 40) : 0);
    const std::uint64_t pixels = mulSat(need.width, need.height);
    // The file's bytes, and the compressed data libheif and the codec copy out of them.
    need.bytes = std::max(need.bytes, mulSat(held, 2) + decoderState + mulSat(pixels, tenths) / 10);
    return need;
}

bool HeifHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int)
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
        const Primary p = openMemory(bytes);
        if (!p.ok())
            return fail(damageReport(p.error));
        heif_error error{};
        const HeifTurn turn = heifPrimaryTurn(MemorySource(bytes.data(), bytes.size()), bytes.size());
        if (!decode(p.handle.get(), turn, *image, error))
            return fail(damageReport(error));
        image->SetType(heifBitmapType);
        return true;
    } catch (const std::bad_alloc&) {
        return fail(_("HEIF: not enough memory."));
    }
}

std::vector<unsigned char> heifExif(const ByteSource& file, std::uint64_t length)
{
    std::vector<unsigned char> exif;
    const Primary p = openFile(file, length);
    if (!p.ok())
        return exif;
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(p.handle.get(), "Exif", &id, 1) != 1)
        return exif;
    const std::size_t size = heif_image_handle_get_metadata_size(p.handle.get(), id);
    if (size < 4 || size > maxProfileSize)
        return exif;
    std::vector<unsigned char> block(size);
    if (heif_image_handle_get_metadata(p.handle.get(), id, block.data()).code != heif_error_Ok)
        return exif;
    // A 32-bit offset from the end of itself to the TIFF header.
    ByteReader r(block.data(), block.size());
    const std::uint32_t offset = r.be32();
    if (!r.ok() || offset > r.remaining())
        return exif;
    exif.assign(block.begin() + 4 + std::ptrdiff_t(offset), block.end());
    return exif;
}
