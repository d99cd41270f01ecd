#include "picture/formats/gif.h"

#include "picture/size/needarith.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gif_lib.h>

#include <wx/imaggif.h>
#include <wx/log.h>
#include <wx/palette.h>
#include <wx/strconv.h>
#include <wx/translation.h>

namespace {

// giflib reads through this: the stream, or the file's bytes from an
// offset, and the first bytes it gave, which hold the version that giflib
// itself does not keep.
struct Source
{
    wxInputStream* stream = nullptr;
    const ByteSource* file = nullptr;   // when there is no stream
    uint64_t at = 0;
    uint64_t length = 0;
    unsigned char head[6] = {};
    size_t headLength = 0;
};

int readBytes(GifFileType* gif, GifByteType* buffer, int size)
{
    auto* source = static_cast<Source*>(gif->UserData);
    if (size <= 0)
        return 0;
    size_t got = 0;
    if (source->stream) {
        source->stream->Read(buffer, size_t(size));
        got = source->stream->LastRead();
    } else if (source->at < source->length) {
        got = source->file->read(source->at, buffer, size_t(size));
        source->at += got;
    }
    for (size_t i = 0; i < got && source->headLength < sizeof source->head; ++i)
        source->head[source->headLength++] = buffer[i];
    return int(got);
}

struct GifCloser
{
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

GifFile open(Source& source)
{
    int error = 0;
    return GifFile(DGifOpen(&source, readBytes, &error));
}

// The framework's reader treats a file of version 89a or later as an
// animation, whose logical screen must have a size.
bool isAnimation(const Source& source)
{
    return source.headLength == sizeof source.head && std::memcmp(source.head + 3, "89a", 3) >= 0;
}

// Reads to the end of the current extension or image data, without
// decoding it.
bool skipBlocks(GifFileType* gif, GifByteType* block, bool extension)
{
    while (block) {
        const int got = extension ? DGifGetExtensionNext(gif, &block)
                                  : DGifGetCodeNext(gif, &block);
        if (got == GIF_ERROR)
            return false;
    }
    return true;
}

bool skipImageData(GifFileType* gif)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    return DGifGetCode(gif, &codeSize, &block) != GIF_ERROR && skipBlocks(gif, block, false);
}

// The state the framework's reader carries from the extensions that come
// before a frame to the frame.
struct Preamble
{
    int transparent = -1;   // palette index, or -1
    wxString comment;
};

// Reads one extension, keeping what the framework's reader keeps of it: the
// transparent index of a graphic control block (which holds until the next
// one) and the text of comments (which go with the next frame).
bool readExtension(GifFileType* gif, Preamble& preamble)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
        preamble.transparent = (block[1] & 0x01) ? block[4] : -1;
    if (code != COMMENT_EXT_FUNC_CODE)
        return skipBlocks(gif, block, true);
    while (block) {
        // Each sub-block as the framework takes it: a C string, so an
        // embedded NUL ends it, in the current locale's encoding.
        const std::string text(reinterpret_cast<const char*>(block + 1), block[0]);
        preamble.comment += wxConvertMB2WX(text.c_str());
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

// The most pixels that `bytes` of image data can encode: each LZW code is at
// least 2 bits wide and stands for at most 4096 pixels.
bool mayHold(uint64_t bytes, size_t pixels)
{
    return pixels / 4096 / 4 <= bytes;
}

bool mayHold(const Source& source, size_t pixels)
{
    if (!source.stream)
        return source.at > source.length || mayHold(source.length - source.at, pixels);
    const wxFileOffset length = source.stream->GetLength();
    const wxFileOffset at = source.stream->TellI();
    if (length == wxInvalidOffset || at == wxInvalidOffset || at > length)
        return true;   // nothing to measure against
    return mayHold(static_cast<uint64_t>(length - at), pixels);
}

// A decoded frame: palette indices, row by row from the top.
struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> indices;
    int rowsRead = 0;
    int error = 0;   // giflib's error when not every row could be read
};

// Reads the rows of the frame whose descriptor was just read, in the
// order of their passes when it is interlaced. Rows that damaged or missing
// data leave unread keep index 0, where the framework's reader leaves
// whatever memory held.
void readRows(GifFileType* gif, Frame& frame)
{
    const int w = frame.width;
    const int h = frame.height;
    frame.indices.assign(size_t(w) * size_t(h), 0);
    static const int interlacedStart[] = {0, 4, 2, 1};
    static const int interlacedStep[] = {8, 8, 4, 2};
    const int passes = gif->Image.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = gif->Image.Interlace ? interlacedStart[pass] : 0;
        const int step = gif->Image.Interlace ? interlacedStep[pass] : 1;
        for (int y = start; y < h; y += step) {
            if (DGifGetLine(gif, frame.indices.data() + size_t(y) * size_t(w), w) == GIF_ERROR) {
                frame.error = gif->Error;
                return;
            }
            ++frame.rowsRead;
        }
    }
}

wxString damageReport(int error)
{
    if (error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON)
        return _("GIF: data stream seems to be truncated.");
    const char* what = GifErrorString(error);
    return wxString::Format(_("GIF: the picture data is damaged (%s)."),
                            what ? wxString::FromUTF8(what) : wxString::Format("%d", error));
}

// Turns the frame into the picture the framework's reader makes of it: its
// size, its colours through the palette, the transparent entry made the
// mask colour, the palette and the comment.
bool convert(const Frame& frame, const std::vector<GifColorType>& map, const Preamble& preamble,
             wxImage* image)
{
    const wxString transparency = image->GetOption(wxIMAGE_OPTION_GIF_TRANSPARENCY);

    const int ncolours = int(map.size());
    if (std::any_of(frame.indices.begin(), frame.indices.end(),
                    [ncolours](unsigned char index) { return index >= ncolours; }))
        return false;   // an entry the file never gave

    unsigned char pal[3 * 256] = {};
    for (int i = 0; i < ncolours; ++i) {
        pal[3 * i + 0] = map[size_t(i)].Red;
        pal[3 * i + 1] = map[size_t(i)].Green;
        pal[3 * i + 2] = map[size_t(i)].Blue;
    }

    // The type is set only on a picture that exists: setting it on one
    // that Create could not make fails an assertion.
    if (!image->Create(frame.width, frame.height, false) || !image->IsOk())
        return false;
    image->SetType(wxBITMAP_TYPE_GIF);

    if (preamble.transparent != -1) {
        unsigned char* const clear = pal + 3 * size_t(preamble.transparent);
        if (transparency.empty() || transparency == wxIMAGE_OPTION_GIF_TRANSPARENCY_HIGHLIGHT) {
            // The framework paints the transparent entry bright pink, so that
            // a picture drawn without its mask shows it, and moves the
            // picture's own pink off it.
            for (unsigned char* c = pal; c < pal + 3 * size_t(ncolours); c += 3)
                if (c[0] == 255 && c[1] == 0 && c[2] == 255)
                    c[2] = 254;
            clear[0] = 255;
            clear[1] = 0;
            clear[2] = 255;
            image->SetMaskColour(255, 0, 255);
        } else if (transparency == wxIMAGE_OPTION_GIF_TRANSPARENCY_UNCHANGED) {
            // The file's own colour, with the opaque entries that share it
            // moved off it by one bit, as the framework moves them.
            for (unsigned char* c = pal; c < pal + 3 * size_t(ncolours); c += 3)
                if (c[0] == clear[0] && c[1] == clear[1] && c[2] == clear[2])
                    c[2] ^= 1;
            image->SetMaskColour(clear[0], clear[1], clear[2]);
        } else {
            wxFAIL_MSG(wxS("Unknown wxIMAGE_OPTION_GIF_TRANSPARENCY value"));
        }
    } else {
        image->SetMask(false);
    }

#if wxUSE_PALETTE
    unsigned char r[256];
    unsigned char g[256];
    unsigned char b[256];
    for (int i = 0; i < 256; ++i) {
        r[i] = pal[3 * i + 0];
        g[i] = pal[3 * i + 1];
        b[i] = pal[3 * i + 2];
    }
    image->SetPalette(wxPalette(ncolours, r, g, b));
#endif

    unsigned char* out = image->GetData();
    for (const unsigned char index : frame.indices) {
        *out++ = pal[3 * index + 0];
        *out++ = pal[3 * index + 1];
        *out++ = pal[3 * index + 2];
    }

    if (!preamble.comment.empty())
        image->SetOption(wxIMAGE_OPTION_GIF_COMMENT, preamble.comment);
    return true;
}

// What is left of the file after the frame: a damaged or missing end is
// reported as the framework reports it, once the picture is made.
bool restIsSound(GifFileType* gif)
{
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            if (gif->Error == D_GIF_ERR_WRONG_RECORD)
                continue;   // the framework steps over stray bytes between blocks
            return false;
        }
        if (type == TERMINATE_RECORD_TYPE)
            return true;
        Preamble ignored;
        if (type == EXTENSION_RECORD_TYPE ? !readExtension(gif, ignored)
                                          : DGifGetImageDesc(gif) == GIF_ERROR || !skipImageData(gif))
            return false;
    }
}

enum class Found { Frame, None, Error };

// Reads up to the descriptor of frame `index` (counted from 0), gathering
// what the extensions before it say about it.
Found findFrame(GifFileType* gif, int index, Preamble& preamble)
{
    for (int frame = 0;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            if (gif->Error == D_GIF_ERR_WRONG_RECORD)
                continue;
            return Found::Error;
        }
        if (type == TERMINATE_RECORD_TYPE)
            return Found::None;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!readExtension(gif, preamble))
                return Found::Error;
            continue;
        }
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return Found::Error;
        if (frame == index)
            return Found::Frame;
        if (!skipImageData(gif))
            return Found::Error;
        preamble.comment.clear();
        ++frame;
    }
}

}

GifHandler::GifHandler()
{
    // As the framework's GIF handler names itself, so that lookups by
    // name, extension or type find this one in its place.
    m_name = wxT("GIF file");
    m_extension = wxT("gif");
    m_type = wxBITMAP_TYPE_GIF;
    m_mime = wxT("image/gif");
}

bool GifHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index)
{
    const auto fail = [verbose](const wxString& why) {
        if (verbose)
            wxLogError("%s", why);
        return false;
    };
    const wxString formatError = _("GIF: error in GIF image format.");

    try {
        Source source{&stream};
        GifFile gif = open(source);
        if (!gif)
            return fail(formatError);
        if (isAnimation(source) && (gif->SWidth == 0 || gif->SHeight == 0))
            return fail(formatError);

        Preamble preamble;
        switch (findFrame(gif.get(), index < 0 ? 0 : index, preamble)) {
        case Found::Frame:
            break;
        case Found::None:
            return fail(formatError);
        case Found::Error:
            return fail(damageReport(gif->Error));
        }

        // Copied: giflib replaces the frame's descriptor and palette when
        // the rest of the file is read.
        const GifImageDesc desc = gif->Image;
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (desc.Width <= 0 || desc.Height <= 0 || !map || map->ColorCount <= 0
            || map->ColorCount > 256 || !map->Colors)
            return fail(formatError);
        const std::vector<GifColorType> palette(map->Colors, map->Colors + map->ColorCount);
        const size_t pixels = size_t(desc.Width) * size_t(desc.Height);
        if (!mayHold(source, pixels)) {
            return fail(wxString::Format(
                _("GIF: the picture claims %d x %d pixels, more than its data can hold."),
                desc.Width, desc.Height));
        }

        Frame frame;
        frame.width = desc.Width;
        frame.height = desc.Height;
        readRows(gif.get(), frame);
        if (frame.rowsRead == 0)
            return fail(damageReport(frame.error));
        const bool whole = frame.rowsRead == frame.height;
        const bool soundEnd = whole && restIsSound(gif.get());

        if (!convert(frame, palette, preamble, image)) {
            image->Destroy();
            return fail(formatError);
        }
        if (!whole) {
            if (verbose)
                wxLogError("%s", damageReport(frame.error));
        } else if (!soundEnd && verbose) {
            wxLogError("%s", _("GIF: data stream seems to be truncated."));
        }
        return true;
    } catch (const std::bad_alloc&) {
        image->Destroy();
        return fail(_("GIF: not enough memory."));
    }
}

DecodeNeed GifHandler::readNeed(const ByteSource& file, uint64_t length)
{
    DecodeNeed need;
    need.bytes = need::fixed;   // a file refused before its frame
    try {
        Source source;
        source.file = &file;
        source.length = length;
        GifFile gif = open(source);
        if (!gif || (isAnimation(source) && (gif->SWidth == 0 || gif->SHeight == 0)))
            return need;
        Preamble ignored;
        if (findFrame(gif.get(), 0, ignored) != Found::Frame)
            return need;
        const GifImageDesc& desc = gif->Image;
        if (desc.Width <= 0 || desc.Height <= 0)
            return need;
        const size_t pixels = size_t(desc.Width) * size_t(desc.Height);
        if (!mayHold(source, pixels))
            return need;   // LoadFile refuses it here too
        need.width = uint32_t(desc.Width);
        need.height = uint32_t(desc.Height);
        // The frame's palette indices, then the framework's picture of 3
        // bytes a pixel (with an alpha channel, should the finishing step
        // give it one).
        need.bytes = need::peak(pixels, need::mul(pixels, 4), pixels);
    } catch (const std::bad_alloc&) {
        // giflib's own allocations are malloc's; the comment's are not.
    }
    return need;
}

bool GifHandler::SaveFile(wxImage* image, wxOutputStream& stream, bool verbose)
{
    wxGIFHandler encoder;
    return encoder.SaveFile(image, stream, verbose);
}

bool GifHandler::DoCanRead(wxInputStream& stream)
{
    // The framework's test: the first three bytes.
    unsigned char signature[3];
    stream.Read(signature, sizeof signature);
    return stream.LastRead() == sizeof signature && std::memcmp(signature, "GIF", 3) == 0;
}

int GifHandler::DoGetImageCount(wxInputStream& stream)
{
    Source source{&stream};
    GifFile gif = open(source);
    if (!gif)
        return 0;
    int frames = 0;
    Preamble ignored;
    while (findFrame(gif.get(), 0, ignored) == Found::Frame && skipImageData(gif.get()))
        ++frames;
    return frames;
}
