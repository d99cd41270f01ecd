#include "picture/formats/raw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <libraw/libraw.h>

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/translation.h>

#include "picture/formats/bytereader.h"
#include "picture/colour/colourprofile.h"
#include "picture/metadata/orientation.h"

namespace {

// The most pixels a picture may have: the framework's wxImage counts its
// bytes in int.
constexpr std::uint64_t mostPixels = std::uint64_t(std::numeric_limits<int>::max()) / 4;

// LibRaw's view of a file read through a ByteSource, so that telling a raw
// from a TIFF and sizing it read only the few parts of the file LibRaw
// looks at. The bytes around the last read are kept: LibRaw reads its
// headers a byte or a word at a time.
class SourceStream : public LibRaw_abstract_datastream
{
public:
    SourceStream(const ByteSource& file, std::uint64_t length) : file(file), length(length) {}

    int valid() override { return 1; }

    int read(void* out, std::size_t size, std::size_t count) override
    {
        if (size == 0 || count == 0 || at >= length)
            return 0;
        const std::uint64_t left = length - at;
        const std::uint64_t want = count > left / size ? left / size * size : size * count;
        std::size_t got = 0;
        auto* to = static_cast<unsigned char*>(out);
        while (got < want) {
            if (!cached(at)) {
                if (want - got >= sizeof block) {   // large reads go straight to the file
                    const std::size_t n = file.read(at, to + got, std::size_t(want - got));
                    got += n;
                    at += n;
                    break;
                }
                if (!fill(at))
                    break;
            }
            const std::size_t inBlock = std::size_t(at - blockAt);
            const std::size_t n = std::min<std::size_t>(blockLength - inBlock, want - got);
            std::memcpy(to + got, block + inBlock, n);
            got += n;
            at += n;
        }
        return int(got / size);
    }

    int seek(INT64 offset, int whence) override
    {
        INT64 base = 0;
        if (whence == SEEK_CUR)
            base = INT64(at);
        else if (whence == SEEK_END)
            base = INT64(length);
        else if (whence != SEEK_SET)
            return -1;
        const INT64 to = offset > std::numeric_limits<INT64>::max() - base ? INT64(length)
                                                                           : base + offset;
        at = to < 0 ? 0 : std::min<std::uint64_t>(std::uint64_t(to), length);
        return 0;
    }

    INT64 tell() override { return INT64(at); }
    INT64 size() override { return INT64(length); }

    int get_char() override
    {
        if (at >= length || (!cached(at) && !fill(at)))
            return -1;
        return block[at++ - blockAt];
    }

    char* gets(char* text, int size) override
    {
        if (size < 1 || at >= length)
            return nullptr;
        int n = 0;
        while (n < size - 1) {
            const int c = get_char();
            if (c < 0)
                break;
            text[n++] = char(c);
            if (c == '\n')
                break;
        }
        text[n] = '\0';
        return n > 0 ? text : nullptr;
    }

    // One number in text, as LibRaw's own streams read it: up to the next
    // blank, within a few bytes.
    int scanf_one(const char* format, void* value) override
    {
        char text[32] = {};
        const std::uint64_t from = at;
        for (std::size_t i = 0; i + 1 < sizeof text; ++i) {
            const int c = get_char();
            if (c < 0)
                break;
            text[i] = char(c);
        }
        at = from;
        // cppcheck-suppress invalidscanf ; the text is bounded and terminated
        const int found = std::sscanf(text, format, value);
        if (found > 0) {
            for (int n = 0; at < length; ++n) {
                ++at;
                const int c = at < length && (cached(at) || fill(at)) ? block[at - blockAt] : 0;
                if (c == 0 || c == ' ' || c == '\t' || c == '\n' || n > 24)
                    break;
            }
        }
        return found;
    }

    int eof() override { return at >= length; }
    void* make_jas_stream() override { return nullptr; }

private:
    bool cached(std::uint64_t offset) const
    {
        return offset >= blockAt && offset - blockAt < blockLength;
    }
    bool fill(std::uint64_t offset)
    {
        blockAt = offset;
        blockLength = file.read(offset, block, sizeof block);
        return blockLength > 0;
    }

    const ByteSource& file;
    const std::uint64_t length;
    std::uint64_t at = 0;
    unsigned char block[16 * 1024] = {};
    std::uint64_t blockAt = 0;
    std::size_t blockLength = 0;
};

// A wxInputStream as random access, for the claim: it is seekable there.
class StreamSource : public ByteSource
{
public:
    explicit StreamSource(wxInputStream& stream) : stream(stream), start(stream.TellI()) {}

    std::size_t read(std::uint64_t offset, void* buffer, std::size_t size) const override
    {
        if (start == wxInvalidOffset ||
            stream.SeekI(start + wxFileOffset(offset)) == wxInvalidOffset)
            return 0;
        stream.Read(buffer, size);
        return stream.LastRead();
    }

private:
    wxInputStream& stream;
    const wxFileOffset start;
};

// What LibRaw reports while it reads, kept for the one report made of a
// file instead of its own lines on standard error.
struct Trouble
{
    bool damaged = false;
    bool memory = false;
};

void onDataError(void* data, const char*, const int)
{
    static_cast<Trouble*>(data)->damaged = true;
}

void onMemoryError(void* data, const char*, const char*)
{
    static_cast<Trouble*>(data)->memory = true;
}

std::unique_ptr<LibRaw> makeLibRaw(Trouble& trouble)
{
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    raw->set_dataerror_handler(onDataError, &trouble);
    raw->set_memerror_handler(onMemoryError, &trouble);
    return raw;
}

enum class Container { none, tiff, other };

// The raw formats by their first bytes: TIFF's for DNG, CR2, NEF, ARW and
// PEF, Olympus' and Panasonic's variants of it, Fujifilm's, and Canon's
// ISO box for CR3.
Container containerOf(const unsigned char* head, std::size_t size)
{
    if (size >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0))
        return Container::tiff;
    if (size >= 4 && (std::memcmp(head, "IIRO", 4) == 0 || std::memcmp(head, "IIRS", 4) == 0 ||
                      std::memcmp(head, "MMOR", 4) == 0 || std::memcmp(head, "IIU\0", 4) == 0))
        return Container::other;
    if (size >= 8 && std::memcmp(head, "FUJIFILM", 8) == 0)
        return Container::other;
    if (size >= 12 && std::memcmp(head + 4, "ftypcrx ", 8) == 0)
        return Container::other;
    return Container::none;
}

// What the first directory of a TIFF file tells of a camera raw.
enum class TiffKind
{
    picture,   // an ordinary TIFF picture: the TIFF reader's
    raw,       // a camera's raw file, even when damaged
    maybe      // names a camera and holds other pictures: LibRaw decides
};

// A DNG names its version; the raws of Nikon, Sony and Pentax keep the
// sensor's data in a sub-directory or mark it as a colour filter array;
// Canon's CR2 says so after the header. A TIFF exported from a camera's
// photo names the camera too, but holds one RGB or grey picture.
TiffKind tiffKind(const ByteSource& file)
{
    std::vector<unsigned char> head(std::size_t{64} * 1024);
    head.resize(file.read(0, head.data(), head.size()));
    ByteReader tiff(head.data(), head.size());
    const bool little = tiff.u8() == 'I';
    const auto u16 = [&](ByteReader& r) { return little ? r.le16() : r.be16(); };
    const auto u32 = [&](ByteReader& r) { return little ? r.le32() : r.be32(); };
    tiff.skip(3);
    const std::uint32_t ifd = u32(tiff);
    const unsigned char* mark = tiff.take(3);
    if (mark && std::memcmp(mark, "CR\x02", 3) == 0)
        return TiffKind::raw;
    if (!tiff.ok() || !tiff.seek(ifd))
        return TiffKind::picture;
    bool camera = false, subImages = false, sensor = false;
    const unsigned entries = u16(tiff);
    for (unsigned i = 0; i < entries && tiff.ok(); ++i) {
        ByteReader entry = tiff.part(tiff.pos(), 12);
        tiff.skip(12);
        const std::uint16_t tag = u16(entry);
        const std::uint16_t type = u16(entry);
        entry.skip(4);
        const std::uint32_t value = type == 3 ? u16(entry) : u32(entry);
        if (!entry.ok())
            break;
        if (tag == 50706)   // DNGVersion
            return TiffKind::raw;
        camera = camera || tag == 0x010f;   // Make
        subImages = subImages || tag == 330;   // SubIFDs
        // PhotometricInterpretation: colour filter array, linear raw
        sensor = sensor || (tag == 262 && (value == 32803 || value == 34892));
    }
    const std::uint32_t next = tiff.ok() ? u32(tiff) : 0;
    if (camera && (subImages || sensor))
        return TiffKind::raw;
    return camera && next != 0 ? TiffKind::maybe : TiffKind::picture;
}

// The Exif orientation of LibRaw's flip, whose bits are: 1 mirror the
// columns, 2 the rows, 4 swap rows and columns first.
int orientationOfFlip(int flip)
{
    static const int exif[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? exif[flip] : 1;
}

// Whether a preview of `w` x `h` is at least half the sensor's size, in
// either orientation (a camera may store it upright).
bool largeEnough(unsigned w, unsigned h, const libraw_image_sizes_t& s)
{
    const unsigned longSide = std::max(w, h), shortSide = std::min(w, h);
    const unsigned sensorLong = std::max(s.width, s.height);
    const unsigned sensorShort = std::min(s.width, s.height);
    return w != 0 && h != 0 && 2 * longSide >= sensorLong && 2 * shortSide >= sensorShort;
}

bool usablePreview(LibRaw& raw)
{
    const libraw_thumbnail_t& t = raw.imgdata.thumbnail;
    return raw.is_jpeg_thumb() && largeEnough(t.twidth, t.theight, raw.imgdata.sizes);
}

// The camera's preview, upright and in sRGB; an empty picture when it is
// not usable after all.
wxImage decodePreview(LibRaw& raw)
{
    // JPEG previews only: LibRaw 0.20's reader of RGB previews writes past
    // its buffer when their directory is damaged. A camera whose preview is
    // RGB gets the development.
    wxImage preview;
    if (!raw.is_jpeg_thumb() || raw.unpack_thumb() != LIBRAW_SUCCESS)
        return preview;
    const libraw_thumbnail_t& t = raw.imgdata.thumbnail;
    if (t.tformat != LIBRAW_THUMBNAIL_JPEG || !t.thumb || t.tlength == 0)
        return preview;
    // The framework's JPEG reader, from memory; silent, since a preview it
    // cannot read leaves the development to show.
    wxImageHandler* jpeg = wxImage::FindHandler(wxBITMAP_TYPE_JPEG);
    wxMemoryInputStream in(t.thumb, t.tlength);
    if (!jpeg || !jpeg->LoadFile(&preview, in, false))
        return wxImage();
    PictureMetadata meta = readJpegMetadata(
        MemorySource(reinterpret_cast<const unsigned char*>(t.thumb), t.tlength));
    meta.orientation = 0;   // the raw's own orientation holds
    convertToSrgb(preview, meta);
    if (!largeEnough(unsigned(preview.GetWidth()), unsigned(preview.GetHeight()),
                     raw.imgdata.sizes))
        return wxImage();
    applyOrientation(preview, orientationOfFlip(raw.imgdata.sizes.flip));
    return preview;
}

// LibRaw's development, upright: it turns the picture itself.
bool develop(LibRaw& raw, wxImage& image, int& code)
{
    libraw_output_params_t& p = raw.imgdata.params;
    p.use_camera_wb = 1;
    p.output_color = 1;   // sRGB
    p.output_bps = 8;
    if ((code = raw.unpack()) != LIBRAW_SUCCESS || (code = raw.dcraw_process()) != LIBRAW_SUCCESS)
        return false;
    libraw_processed_image_t* made = raw.dcraw_make_mem_image(&code);
    if (!made)
        return false;
    const std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> owned(
        made, LibRaw::dcraw_clear_mem);
    raw.recycle();   // the sensor's data and LibRaw's working picture
    const std::size_t pixels = std::size_t(made->width) * made->height;
    if (made->type != LIBRAW_IMAGE_BITMAP || made->bits != 8 ||
        (made->colors != 3 && made->colors != 1) || made->data_size != pixels * made->colors) {
        code = LIBRAW_UNSPECIFIED_ERROR;
        return false;
    }
    image.Create(made->width, made->height, false);
    if (!image.IsOk()) {
        code = LIBRAW_UNSUFFICIENT_MEMORY;
        return false;
    }
    unsigned char* out = image.GetData();
    if (made->colors == 3) {
        std::memcpy(out, made->data, made->data_size);
    } else {
        for (std::size_t i = 0; i < pixels; ++i)
            out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = made->data[i];
    }
    return true;
}

wxString reportOf(int code, const Trouble& trouble)
{
    if (code == LIBRAW_UNSUFFICIENT_MEMORY || trouble.memory)
        return _("RAW: not enough memory.");
    if (code == LIBRAW_SUCCESS)
        return _("RAW: the picture data is damaged.");
    return wxString::Format(_("RAW: Error reading image (%s)."),
                            wxString::FromUTF8(libraw_strerror(code)));
}

}  // namespace

bool streamHoldsCameraRaw(wxInputStream& stream)
{
    const StreamSource source(stream);
    const wxFileOffset length = stream.GetLength();
    const wxFileOffset at = stream.TellI();
    if (length == wxInvalidOffset || at == wxInvalidOffset || at > length)
        return false;
    return isCameraRaw(source, std::uint64_t(length - at));
}

bool isCameraRaw(const ByteSource& file, std::uint64_t)
{
    // Claimed by their structure, so that a damaged raw is reported as one.
    unsigned char head[12] = {};
    const Container container = containerOf(head, file.read(0, head, sizeof head));
    if (container != Container::tiff)
        return container == Container::other;
    // A TIFF whose structure does not say raw stays with the TIFF reader:
    // LibRaw 0.20's own TIFF parser is not safe on damaged directories (it
    // crashes on a 595-byte file the decoder fuzzer made), and libtiff is.
    return tiffKind(file) == TiffKind::raw;
}

bool decodeRaw(const ByteSource& file, std::uint64_t length, wxImage& image, wxString& error)
{
    Trouble trouble;
    const std::unique_ptr<LibRaw> raw = makeLibRaw(trouble);
    // Read where LibRaw asks: a preview is read without the sensor's data,
    // and the file is never held whole.
    SourceStream stream(file, length);
    int code = raw->open_datastream(&stream);
    if (code != LIBRAW_SUCCESS) {
        error = reportOf(code, trouble);
        return false;
    }
    const libraw_image_sizes_t& s = raw->imgdata.sizes;
    if (s.width == 0 || s.height == 0 || std::uint64_t(s.width) * s.height > mostPixels) {
        error = reportOf(LIBRAW_FILE_UNSUPPORTED, trouble);
        return false;
    }
    wxImage picture;
    if (usablePreview(*raw))
        picture = decodePreview(*raw);
    if (!picture.IsOk() && !develop(*raw, picture, code)) {
        error = reportOf(code, trouble);
        return false;
    }
    image = picture;
    if (trouble.damaged)
        error = reportOf(LIBRAW_SUCCESS, trouble);
    return true;
}

RawHandler::RawHandler()
{
    m_name = wxT("Camera RAW file");
    m_extension = wxT("dng");
    m_type = rawBitmapType;
    m_mime = wxT("image/x-dcraw");
}

bool RawHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int)
{
    wxString error;
    bool decoded = false;
    try {
        const StreamSource source(stream);
        const wxFileOffset length = stream.GetLength();
        const wxFileOffset at = stream.TellI();
        if (length == wxInvalidOffset || at == wxInvalidOffset || at > length)
            error = _("RAW: error reading the file.");
        else
            decoded = decodeRaw(source, std::uint64_t(length - at), *image, error);
    } catch (const std::bad_alloc&) {
        error = _("RAW: not enough memory.");
        decoded = false;
    }
    if (!decoded)
        image->Destroy();
    if (verbose && !error.empty())
        wxLogError("%s", error);
    return decoded;
}

DecodeNeed RawHandler::readNeed(const ByteSource& file, std::uint64_t length)
{
    DecodeNeed need;
    need.bytes = sizeof(LibRaw);   // what a failed open takes
    Trouble trouble;
    const std::unique_ptr<LibRaw> raw = makeLibRaw(trouble);
    SourceStream stream(file, length);
    if (raw->open_datastream(&stream) != LIBRAW_SUCCESS)
        return need;
    const libraw_image_sizes_t& s = raw->imgdata.sizes;
    const bool turned = s.flip & 4;
    need.width = turned ? s.height : s.width;
    need.height = turned ? s.width : s.height;
    const std::uint64_t pixels = std::uint64_t(s.width) * s.height;
    const libraw_thumbnail_t& t = raw->imgdata.thumbnail;
    if (usablePreview(*raw)) {
        // The preview's bytes, the JPEG decoder's picture and the turned copy.
        need.bytes = t.tlength + std::uint64_t{6} * t.twidth * t.theight;
    } else {
        // The sensor's data, LibRaw's 16-bit RGBA working picture, its 8-bit
        // result and the framework's copy of it.
        const std::uint64_t sites = std::uint64_t(s.raw_width) * s.raw_height;
        need.bytes = 2 * sites + pixels * (8 + 3 + 3);
    }
    return need;
}

bool RawHandler::DoCanRead(wxInputStream& stream)
{
    return streamHoldsCameraRaw(stream);
}

std::string rawDate(const ByteSource& file, std::uint64_t length)
{
    Trouble trouble;
    const std::unique_ptr<LibRaw> raw = makeLibRaw(trouble);
    SourceStream stream(file, length);
    if (raw->open_datastream(&stream) != LIBRAW_SUCCESS || raw->imgdata.other.timestamp <= 0)
        return {};
    // LibRaw made the camera's local time a time_t with the local zone:
    // the same zone gives it back.
    const std::time_t when = raw->imgdata.other.timestamp;
    std::tm local;
    if (!localtime_r(&when, &local))
        return {};
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) ? text : std::string();
}
