#include "picture/guards.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <wx/imagbmp.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/translation.h>
#include <wx/wfstream.h>

namespace {

// Bytes from the stream's position to its end, or -1 when it cannot tell.
long long bytesLeft(wxInputStream& stream)
{
    const wxFileOffset length = stream.GetLength();
    const wxFileOffset at = stream.TellI();
    if (length == wxInvalidOffset || at == wxInvalidOffset || at > length)
        return -1;
    return static_cast<long long>(length - at);
}

// The whole rest of the stream, at most `limit` bytes; false when it holds
// more or cannot be read.
bool readAll(wxInputStream& stream, size_t limit, std::vector<unsigned char>& bytes)
{
    const long long left = bytesLeft(stream);
    if (left < 0 || static_cast<unsigned long long>(left) > limit)
        return false;
    bytes.resize(size_t(left));
    if (left > 0)
        stream.Read(bytes.data(), bytes.size());
    return left == 0 || stream.LastRead() == bytes.size();
}

void report(bool verbose, const wxString& text)
{
    if (verbose)
        wxLogError("%s", text);
}

// ------------------------------------------------------------------ BMP, ICO, CUR

// Whether the framework's DIB reader can make a picture of the size a DIB
// header gives: it makes one without checking it, and for no width, no
// height or more rows than it can allocate the picture is invalid, and
// asking it for its pixels fails an assertion. It refuses more than 32767
// rows itself, but not as many stored top down. Icons give the height of
// their picture and mask together.
bool dibSizeIsSound(int32_t width, int32_t height, bool icon)
{
    if (icon)
        height /= 2;
    return width > 0 && height != 0 && height >= -32767;
}

int32_t le32s(const unsigned char* p)
{
    return int32_t(p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Whether the framework's DIB reader stays inside its palette and its picture
// for the pixel data of a DIB of 1, 4 or 8 bits a pixel: it takes each index
// to its palette unchecked, and writes the runs of the compressed encodings,
// and moves by their deltas, without checking the row's or the picture's
// end. A compressed picture that moves by a delta or ends a line before the
// line is full is refused. `dib` is the DIB header, `data` where the pixels start,
// `end` the end of what the file holds.
bool indexedPixelsAreSound(const unsigned char* dib, const unsigned char* data,
                           const unsigned char* end, bool icon)
{
    const int32_t width = le32s(dib + 4);
    int32_t height = le32s(dib + 8);
    if (icon)
        height /= 2;
    const int bpp = dib[14] | dib[15] << 8;
    const uint32_t comp = uint32_t(le32s(dib + 16));
    if ((bpp != 1 && bpp != 4 && bpp != 8) || width <= 0 || height == 0 || height < -32767
        || width > 32767 || height > 32767)
        return true;   // no palette, or refused before any pixel
    const uint32_t header = uint32_t(le32s(dib + 32));
    const uint32_t colours = header != 0 ? header : 1u << bpp;
    const int rows = height < 0 ? -height : height;
    const auto index = [&](unsigned v) { return v < colours; };

    const size_t available = size_t(end - data);
    if (comp == 0) {   // rows of indices, each padded to 4 bytes
        const size_t line = (size_t(width) * size_t(bpp) + 31) / 32 * 4;
        for (size_t y = 0; y < size_t(rows); ++y) {
            for (size_t x = 0; x < size_t(width); ++x) {
                const size_t bit = x * size_t(bpp);
                const size_t at = y * line + bit / 8;
                if (at >= available)
                    return true;   // the data ends here: it reports that itself
                const unsigned v = (data[at] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                if (!index(v))
                    return false;
            }
        }
        return true;
    }
    if (!((comp == 1 && bpp == 8) || (comp == 2 && bpp == 4)))
        return true;   // it refuses other encodings of indices
    // Its reader's handling of ends of lines and deltas can take it past
    // its picture: only rows that runs fill, each then ended, are taken, with
    // runs past the row's end no further than its padded length, as
    // encoders write them.
    const long long stride = (static_cast<long long>(width) * bpp + 31) / 32 * 32 / bpp;
    long long x = 0, y = 0;
    size_t p = 0;
    while (p + 1 < available) {
        const unsigned first = data[p], second = data[p + 1];
        p += 2;
        if (first != 0) {   // a run of one value, or two alternating
            const unsigned values[2] = {bpp == 8 ? second : second >> 4,
                                        bpp == 8 ? second : (second & 0x0F)};
            x += first;
            if (y >= rows || x > stride || !index(values[0]) || (first > 1 && !index(values[1])))
                return false;
        } else if (second == 0) {   // end of line: only after a full row
            if (x < width)
                return false;
            x = 0;
            ++y;
        } else if (second == 1) {   // end of the picture
            return true;
        } else if (second == 2) {   // a move right and down
            return false;
        } else {   // literal pixels, padded to a 16-bit boundary
            const unsigned count = second;
            const size_t bytes = bpp == 8 ? count : (count + 1) / 2;
            if (y >= rows || x + count > width)
                return false;
            for (unsigned k = 0; k < count && p + (bpp == 8 ? k : k / 2) < available; ++k) {
                const unsigned char b = data[p + (bpp == 8 ? k : k / 2)];
                if (!index(bpp == 8 ? b : (k % 2 ? b & 0x0F : b >> 4)))
                    return false;
            }
            p += bytes + (bytes & 1);
            x += count;
        }
    }
    return true;
}

// Whether `bytes` of pixel data can hold a DIB's picture, which the
// framework's reader allocates whole before reading any of it: rows of raw
// pixels must all be there, but for the last row's padding; a run or a move
// of the compressed encodings covers at most 255 x 255 pixels in 4 bytes.
bool dibDataCanHold(const unsigned char* dib, uint64_t bytes, bool icon)
{
    const int32_t width = le32s(dib + 4);
    int32_t height = le32s(dib + 8);
    if (icon)
        height /= 2;
    if (width <= 0 || height == 0 || width > 32767 || height > 32767 || height < -32767)
        return true;   // refused, or refused before it allocates
    const uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : height);
    const int bpp = dib[14] | dib[15] << 8;
    const uint32_t comp = uint32_t(le32s(dib + 16));
    if (comp == 1 || comp == 2)
        return uint64_t(width) * rows / (255 * 255 / 4) <= bytes;
    const uint64_t line = (uint64_t(width) * uint64_t(bpp) + 31) / 32 * 4;
    return line * (rows - 1) + (uint64_t(width) * uint64_t(bpp) + 7) / 8 <= bytes;
}

// Every picture of an icon or cursor file whose DIB the framework would read:
// its size, and its pixels when they are indices.
bool iconPicturesAreSound(const unsigned char* b, size_t size)
{
    if (size < 6)
        return true;   // its own checks refuse it
    const size_t count = b[4] | size_t(b[5]) << 8;
    std::set<uint32_t> checked;
    for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= size; ++i) {
        const unsigned char* entry = b + 6 + 16 * i;
        const uint32_t offset = uint32_t(le32s(entry + 12));
        if (offset > size || size - offset < 12 || !checked.insert(offset).second)
            continue;   // nothing there for it to read a size from, or seen
        // A PNG, read by the PNG reader: the framework knows one by its
        // whole eight-byte signature, and reads anything else as a DIB.
        if (size - offset >= 8 && std::memcmp(b + offset, "\x89PNG\r\n\x1a\n", 8) == 0)
            continue;
        const unsigned char* dib = b + offset;
        const uint32_t headerSize = uint32_t(le32s(dib));
        // The framework reads a header of any other size as one of 40
        // bytes, and then gives a picture of the sizes it found even when
        // it fails: gigabytes from a few hundred bytes.
        if (headerSize != 12 && (headerSize < 40 || headerSize > size - offset))
            return false;
        // The old 12-byte header gives its sizes in 16 bits, unsigned.
        const bool core = headerSize == 12;
        const int32_t width = core ? int32_t(dib[4] | dib[5] << 8) : le32s(dib + 4);
        const int32_t height = core ? int32_t(dib[6] | dib[7] << 8) : le32s(dib + 8);
        if (!dibSizeIsSound(width, height, true))
            return false;
        // An icon's palette follows its header, its pixels the palette.
        if (size - offset >= 40 && headerSize >= 40 && headerSize <= size - offset) {
            const int bpp = dib[14] | dib[15] << 8;
            const uint32_t used = uint32_t(le32s(dib + 32));
            const uint64_t colours = bpp <= 8 ? (used != 0 ? used : 1u << bpp) : 0;
            const uint64_t pixels = offset + uint64_t(headerSize) + 4 * colours;
            if (pixels > size || !dibDataCanHold(dib, size - pixels, true)
                || !indexedPixelsAreSound(dib, b + pixels, b + size, true))
                return false;
        }
    }
    return true;
}

template <class Framework>
class IconGuard : public Framework
{
public:
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index) override
    {
        const wxFileOffset start = stream.TellI();
        std::vector<unsigned char> bytes;
        const bool whole = readAll(stream, size_t{64} << 20, bytes);
        if (stream.SeekI(start) == wxInvalidOffset)
            return false;
        if (whole && !iconPicturesAreSound(bytes.data(), bytes.size())) {
            report(verbose, _("ICO: the picture's data is damaged."));
            return false;
        }
        // Its reader fails some damaged icons without a word.
        if (Framework::LoadFile(image, stream, verbose, index))
            return true;
        report(verbose, _("ICO: the picture's data is damaged."));
        return false;
    }
};


// The pixels of an indexed BMP file, read whole, where the framework's
// reader finds them: after the palette, or further at the offset the file
// header gives.
bool indexedBmpIsSound(wxInputStream& stream)
{
    std::vector<unsigned char> b;
    if (!readAll(stream, size_t{256} << 20, b) || b.size() < 54)
        return true;   // its own checks see to what is not there
    const unsigned char* dib = b.data() + 14;
    const int bpp = dib[14] | dib[15] << 8;
    if (bpp > 8)
        return true;
    const uint32_t used = uint32_t(le32s(dib + 32));
    const uint64_t palette = 14 + uint64_t(uint32_t(le32s(dib))) + 4ull * (used != 0 ? used : 1u << bpp);
    const uint64_t offset = std::max<uint64_t>(uint32_t(le32s(b.data() + 10)), palette);
    if (offset >= b.size())
        return true;
    return indexedPixelsAreSound(dib, b.data() + offset, b.data() + b.size(), false);
}

class BmpGuard : public wxBMPHandler
{
public:
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index) override
    {
        const wxFileOffset start = stream.TellI();
        const long long left = bytesLeft(stream);
        unsigned char hdr[30] = {};
        stream.Read(hdr, sizeof hdr);
        // The old 12-byte header gives its size within 26 bytes.
        const bool complete = stream.LastRead() >= 26;
        if (stream.SeekI(start) == wxInvalidOffset)
            return false;
        if (complete) {
            const auto i32 = [&](int at) {
                return int32_t(hdr[at] | uint32_t(hdr[at + 1]) << 8 | uint32_t(hdr[at + 2]) << 16
                               | uint32_t(hdr[at + 3]) << 24);
            };
            const auto i16 = [&](int at) { return int16_t(hdr[at] | hdr[at + 1] << 8); };
            // An old header gives both in 16 bits: either reading must be sound.
            const bool core = i32(14) == 12;
            // The sizes the DIB header has in its versions: the reader goes
            // past its picture for some files with another.
            const int32_t headerSize = i32(14);
            if (headerSize != 12 && headerSize != 16 && headerSize != 40 && headerSize != 52
                && headerSize != 56 && headerSize != 64 && headerSize != 108 && headerSize != 124) {
                report(verbose, _("BMP: the picture's data is damaged."));
                return false;
            }
            if (!dibSizeIsSound(i32(18), i32(22), false)
                || (core && !dibSizeIsSound(i16(18), i16(20), false))) {
                report(verbose, _("BMP: the picture has no size."));
                return false;
            }
            const bool indexed = (hdr[28] | hdr[29] << 8) <= 8;
            if (core && left >= 0) {
                // An old header: 16-bit sizes and depth, a palette of 3-byte
                // entries; no compression.
                const int bpp = hdr[24] | hdr[25] << 8;
                unsigned char dib[40] = {};
                const int32_t fields[] = {40, i16(18), i16(20)};
                for (int f = 0; f < 3; ++f)
                    for (int k = 0; k < 4; ++k)
                        dib[4 * f + k] = (uint32_t(fields[f]) >> (8 * k)) & 0xFF;
                dib[14] = hdr[24];
                dib[15] = hdr[25];
                const uint64_t palette = 14 + 12 + (bpp <= 8 ? 3ull << bpp : 0);
                const uint64_t offset = std::max<uint64_t>(uint32_t(i32(10)), palette);
                if (uint64_t(left) < offset || !dibDataCanHold(dib, uint64_t(left) - offset, false)) {
                    report(verbose, _("BMP: the file ends before its picture's data."));
                    return false;
                }
            }
            if (!core && left >= 0) {
                // Where its pixels start: after the palette, or further at
                // the offset the file header gives.
                unsigned char head[14 + 40];
                stream.Read(head, sizeof head);
                const bool full = stream.LastRead() == sizeof head;
                const unsigned char* const dib = head + 14;
                if (stream.SeekI(start) == wxInvalidOffset)
                    return false;
                const uint32_t used = full ? uint32_t(le32s(dib + 32)) : 0;
                const int bpp = hdr[28] | hdr[29] << 8;
                const uint64_t palette = 14 + uint64_t(uint32_t(i32(14)))
                                         + (bpp <= 8 ? 4ull * (used != 0 ? used : 1u << bpp) : 0);
                const uint64_t offset = std::max<uint64_t>(uint32_t(i32(10)), palette);
                if (full && (uint64_t(left) < offset
                             || !dibDataCanHold(dib, uint64_t(left) - offset, false))) {
                    report(verbose, _("BMP: the file ends before its picture's data."));
                    return false;
                }
            }
            if (!core && indexed && !indexedBmpIsSound(stream)) {
                report(verbose, _("BMP: the picture's data is damaged."));
                return false;
            }
            if (stream.SeekI(start) == wxInvalidOffset)
                return false;
        }
        return wxBMPHandler::LoadFile(image, stream, verbose, index);
    }
};

// ------------------------------------------------------------------ ANI

// The framework's ANI reader takes the count of frames from the header and
// allocates for it before anything else, indexes its frames and pictures
// with numbers from the file unchecked, reads a header and tables that the
// file may not hold, and walks chunks from wherever the icon reader stopped.
// The chunks are walked here with their lengths, inside the file, and the
// first frame's icon is decoded by the framework's cursor reader, as the
// framework decodes it.
uint32_t le32(const unsigned char* p)
{
    return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct AniFile
{
    bool header = false;
    int32_t steps = 0;   // frames shown, the framework's frame count
    int32_t width = 0, height = 0;
    std::vector<int32_t> sequence;                // picture of each frame, if given
    std::vector<std::pair<size_t, size_t>> icons;   // where each picture's data is
};

// Walks the chunks as the framework does, entering RIFF and LIST chunks.
bool walkAni(const std::vector<unsigned char>& b, AniFile& ani, bool untilHeader = false)
{
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0)
        return false;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const unsigned char* id = &b[pos];
        uint64_t length = le32(id + 4);
        length += length & 1;
        const size_t data = pos + 8;
        if (untilHeader && std::memcmp(id, "anih", 4) == 0)
            return true;
        if (std::memcmp(id, "RIFF", 4) == 0 || std::memcmp(id, "LIST", 4) == 0) {
            pos = data + 4;
            continue;
        }
        if (length > b.size() - data)
            return false;   // a chunk that runs past the end of the file
        if (std::memcmp(id, "anih", 4) == 0) {
            if (length != 36 || ani.header)
                return false;
            ani.header = true;
            ani.steps = int32_t(le32(&b[data + 8]));
            ani.width = int32_t(le32(&b[data + 12]));
            ani.height = int32_t(le32(&b[data + 16]));
            if (ani.steps == 0)
                return false;
        } else if (std::memcmp(id, "rate", 4) == 0 || std::memcmp(id, "seq ", 4) == 0) {
            if (!ani.header || ani.steps < 0 || length < 4ull * uint32_t(ani.steps))
                return false;
            if (id[0] == 's') {
                ani.sequence.clear();
                for (int32_t i = 0; i < ani.steps; ++i)
                    ani.sequence.push_back(int32_t(le32(&b[data + 4 * size_t(i)])));
            }
        } else if (std::memcmp(id, "icon", 4) == 0) {
            ani.icons.emplace_back(data, size_t(length));
        }
        pos = data + size_t(length);
    }
    return ani.header;
}

class AniGuard : public wxANIHandler
{
public:
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index) override
    {
        std::vector<unsigned char> bytes;
        AniFile ani;
        if (!readAll(stream, size_t{64} << 20, bytes) || !walkAni(bytes, ani)) {
            report(verbose, _("ANI: the animated cursor is damaged."));
            return false;
        }
        const int32_t frame = index < 0 ? 0 : index;
        int64_t picture = -1;
        if (frame < ani.steps) {
            if (!ani.sequence.empty())
                picture = ani.sequence[size_t(frame)];
            else if (int64_t(ani.icons.size()) == ani.steps)
                picture = frame;
        }
        if (picture < 0 || picture >= int64_t(ani.icons.size()) || (ani.width == -1 && ani.height == -1)) {
            report(verbose, _("ANI: the animated cursor is damaged."));
            return false;
        }
        const auto [at, length] = ani.icons[size_t(picture)];
        if (!iconPicturesAreSound(bytes.data() + at, length)) {
            report(verbose, _("ANI: the animated cursor is damaged."));
            return false;
        }
        wxMemoryInputStream icon(bytes.data() + at, length);
        wxCURHandler cursors;
        wxImage decoded;
        if (!cursors.DoLoadFile(&decoded, icon, false, -1) || !decoded.IsOk()) {
            report(verbose, _("ANI: the animated cursor is damaged."));
            return false;
        }
        *image = decoded;
        return true;
    }

protected:
    bool DoCanRead(wxInputStream& stream) override
    {
        // The framework's test reads the chunks up to the header; so does this,
        // at most as much as a cursor holds.
        char riff[4];
        stream.Read(riff, sizeof riff);
        if (stream.LastRead() != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0
            || stream.SeekI(-4, wxFromCurrent) == wxInvalidOffset)
            return false;
        std::vector<unsigned char> bytes;
        AniFile ani;
        return readAll(stream, size_t{64} << 20, bytes) && walkAni(bytes, ani, true);
    }

    int DoGetImageCount(wxInputStream& stream) override
    {
        std::vector<unsigned char> bytes;
        AniFile ani;
        return readAll(stream, size_t{64} << 20, bytes) && walkAni(bytes, ani) && ani.steps > 0
                   ? ani.steps
                   : 0;
    }
};

}

void replaceImageHandler(wxImageHandler* replacement)
{
    wxList& handlers = wxImage::GetHandlers();
    for (wxList::compatibility_iterator node = handlers.GetFirst(); node; node = node->GetNext()) {
        auto* old = static_cast<wxImageHandler*>(node->GetData());
        if (old->GetType() != replacement->GetType())
            continue;
        handlers.Insert(node, replacement);
        handlers.DeleteObject(old);
        delete old;
        return;
    }
    delete replacement;
}

void guardFrameworkDecoders()
{
    replaceImageHandler(new BmpGuard);
    replaceImageHandler(new IconGuard<wxICOHandler>);
    replaceImageHandler(new IconGuard<wxCURHandler>);
    replaceImageHandler(new AniGuard);
}
