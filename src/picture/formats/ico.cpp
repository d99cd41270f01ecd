#include "picture/formats/ico.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <wx/imagbmp.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/translation.h>

#include "picture/formats/bmp.h"
#include "picture/formats/png.h"
#include "picture/size/libraryneed.h"

namespace {

// The largest file read whole: a DIB picture of 32767 x 32767 pixels of 32
// bits and its mask, or a PNG of that size.
constexpr std::uint64_t largestFile = std::uint64_t{5} << 30;
constexpr std::uint64_t fixedNeed = std::uint64_t{1} << 20;

const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Entry
{
    unsigned width = 0;   // of the directory, 0 standing for 256
    unsigned colours = 0;
    std::uint16_t planes = 0;     // a cursor's hot spot, x
    std::uint16_t bitCount = 0;   // and y
    std::uint32_t offset = 0;
};

// The directory: its type, and the chosen entry.
struct Directory
{
    bool whole = false;   // the header and every entry are in the file
    unsigned type = 0;
    unsigned count = 0;
    int chosen = -1;
    Entry entry;
};

// Reads the directory as the framework reads it: every entry, keeping the
// widest (a width of 0 is 256) of the most colours (0 is taken for 255),
// the last of equals, where an entry must be as wide as the widest so far
// and have as many colours as the one kept to be kept. `index`, when not
// -1, chooses instead.
Directory readDirectory(ByteReader r, int index)
{
    Directory d;
    r.le16();   // reserved
    d.type = r.le16();
    d.count = r.le16();
    const unsigned char* entries = r.take(std::uint64_t(d.count) * 16);
    if (!r.ok())
        return d;
    d.whole = true;
    unsigned widest = 0, most = 0;
    for (unsigned i = 0; i < d.count; ++i) {
        const unsigned char* e = entries + 16 * std::size_t(i);
        const unsigned width = e[0] ? e[0] : 256;
        const unsigned colours = e[2] ? e[2] : 255;
        if (width >= widest && colours >= most) {
            d.chosen = int(i);
            widest = width;
            most = colours;
        }
    }
    if (index != -1)
        d.chosen = index;
    if (d.chosen >= 0 && unsigned(d.chosen) < d.count) {
        ByteReader e(entries + 16 * std::size_t(d.chosen), 16);
        d.entry.width = e.u8();
        e.u8();
        d.entry.colours = e.u8();
        e.u8();
        d.entry.planes = e.le16();
        d.entry.bitCount = e.le16();
        e.le32();   // the picture's bytes, which the framework does not use
        d.entry.offset = e.le32();
    } else {
        d.chosen = -1;
    }
    return d;
}

bool isPng(const ByteReader& picture)
{
    ByteReader head = picture.part(0, sizeof pngSignature);
    const unsigned char* p = head.take(sizeof pngSignature);
    return p && std::memcmp(p, pngSignature, sizeof pngSignature) == 0;
}

void report(bool verbose, const wxString& text)
{
    if (verbose)
        wxLogError("%s", text);
}

// Part of a ByteSource, seen from `start` on.
class SourcePart : public ByteSource
{
public:
    SourcePart(const ByteSource& whole, std::uint64_t start) : whole(whole), start(start) {}
    std::size_t read(std::uint64_t offset, void* buffer, std::size_t size) const override
    {
        return offset > ~std::uint64_t{0} - start ? 0 : whole.read(start + offset, buffer, size);
    }

private:
    const ByteSource& whole;
    std::uint64_t start;
};

}   // namespace

bool loadIcon(const ByteReader& file, wxImage* image, bool verbose, int index, bool cursorHandler)
{
    const wxString damaged = _("ICO: the picture's data is damaged.");
    image->Destroy();
    const Directory d = readDirectory(file, index);
    if (!d.whole) {
        report(verbose, damaged);
        return false;
    }
    if (d.chosen < 0) {
        // The framework reports this whether asked to or not.
        wxLogError(_("ICO: Invalid icon index."));
        return false;
    }
    const ByteReader picture = file.part(d.entry.offset, file.size() - std::min<std::uint64_t>(d.entry.offset, file.size()));
    if (!picture.ok() || picture.size() < sizeof pngSignature) {
        report(verbose, damaged);
        return false;
    }
    bool loaded = false;
    if (isPng(picture)) {
        // The one PNG reader, as the framework's icon reader asks its own.
        wxMemoryInputStream png(picture.part(0, picture.size()).take(picture.size()), picture.size());
        PngHandler reader;
        loaded = reader.LoadFile(image, png, verbose, -1);
    } else {
        const DibHeader header = parseDib(picture, true, -1);
        if (header.fault != DibFault::none) {
            report(verbose, dibFaultReport(header, true));
            return false;
        }
        loaded = loadDib(header, picture, true, image, verbose);
    }
    if (!loaded) {
        image->Destroy();
        return false;
    }
    if (cursorHandler && d.type == 2) {
        image->SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, d.entry.planes);
        image->SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, d.entry.bitCount);
    }
    return true;
}

DecodeNeed iconNeed(const ByteSource& file, std::uint64_t length)
{
    DecodeNeed need;
    need.bytes = length + fixedNeed;
    unsigned char head[6];
    if (length < sizeof head || file.read(0, head, sizeof head) != sizeof head)
        return need;
    const std::uint64_t count = head[4] | unsigned(head[5]) << 8;
    std::vector<unsigned char> directory(std::size_t(std::min<std::uint64_t>(length, 6 + 16 * count)));
    if (file.read(0, directory.data(), directory.size()) != directory.size())
        return need;
    const Directory d = readDirectory(ByteReader(directory.data(), directory.size()), -1);
    if (!d.whole || d.chosen < 0 || d.entry.offset >= length)
        return need;
    // The DIB header (of any size the framework reads), its masks and the
    // largest palette; a PNG's header.
    unsigned char size[4] = {};
    file.read(d.entry.offset, size, sizeof size);
    const std::uint64_t headerSize = std::max<std::uint64_t>(ByteReader(size, sizeof size).le32(), 124);
    std::vector<unsigned char> dib(std::size_t(std::min<std::uint64_t>(length - d.entry.offset, headerSize + 16 + std::uint64_t{256} * 4)));
    const std::size_t got = file.read(d.entry.offset, dib.data(), dib.size());
    const ByteReader start(dib.data(), got);
    if (isPng(start)) {
        const DecodeNeed png = pngNeed(SourcePart(file, d.entry.offset), length - d.entry.offset);
        need.width = png.width;
        need.height = png.height;
        need.bytes += png.bytes;
        return need;
    }
    const DibHeader header = parseDib(start, true, -1);
    need.bytes += dibNeed(header, true);
    if (header.fault == DibFault::none) {
        need.width = std::uint32_t(header.width);
        need.height = header.rows;
    }
    return need;
}

bool isIconStart(wxInputStream& stream, unsigned type)
{
    if (stream.IsSeekable() && stream.SeekI(0) == wxInvalidOffset)
        return false;
    unsigned char head[6];
    stream.Read(head, sizeof head);
    if (stream.LastRead() != sizeof head)
        return false;
    ByteReader r(head, sizeof head);
    const unsigned reserved = r.le16(), kind = r.le16(), count = r.le16();
    return reserved == 0 && kind == type && count != 0;
}

IconHandler::IconHandler(wxBitmapType type)
{
    // As the framework's handler of the type names itself.
    const wxICOHandler icons;
    const wxCURHandler cursors;
    const wxImageHandler& framework =
        type == wxBITMAP_TYPE_CUR ? static_cast<const wxImageHandler&>(cursors) : icons;
    m_name = framework.GetName();
    m_extension = framework.GetExtension();
    m_altExtensions = framework.GetAltExtensions();
    m_type = framework.GetType();
    m_mime = framework.GetMimeType();
}

bool IconHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index)
{
    // The framework reads an icon from the stream's start.
    if (stream.IsSeekable() && stream.SeekI(0) == wxInvalidOffset)
        return false;
    std::vector<unsigned char> bytes;
    if (!readWholeStream(stream, bytes, largestFile) || bytes.empty()) {
        report(verbose, _("ICO: the picture's data is damaged."));
        return false;
    }
    return loadIcon(ByteReader(bytes.data(), bytes.size()), image, verbose, index,
                    GetType() == wxBITMAP_TYPE_CUR);
}

bool IconHandler::SaveFile(wxImage* image, wxOutputStream& stream, bool verbose)
{
    if (GetType() == wxBITMAP_TYPE_CUR) {
        wxCURHandler encoder;
        return encoder.SaveFile(image, stream, verbose);
    }
    wxICOHandler encoder;
    return encoder.SaveFile(image, stream, verbose);
}

DecodeNeed IconHandler::readNeed(const ByteSource& file, std::uint64_t length)
{
    return iconNeed(file, length);
}

bool IconHandler::DoCanRead(wxInputStream& stream)
{
    return isIconStart(stream, GetType() == wxBITMAP_TYPE_CUR ? 2 : 1);
}

int IconHandler::DoGetImageCount(wxInputStream& stream)
{
    if (stream.IsSeekable() && stream.SeekI(0) == wxInvalidOffset)
        return 0;
    unsigned char head[6];
    stream.Read(head, sizeof head);
    return stream.LastRead() == sizeof head ? head[4] | head[5] << 8 : 0;
}
