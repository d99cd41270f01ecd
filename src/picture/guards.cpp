#include "picture/guards.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <wx/imagpnm.h>
#include <wx/imagtga.h>
#include <wx/imagxpm.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/translation.h>
#include <wx/txtstrm.h>
#include <wx/wfstream.h>
#include <wx/xpmdecod.h>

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

// ------------------------------------------------------------------ TGA

// The framework's TGA reader, given only headers it handles: it writes alpha
// through a null pointer when the header asks for alpha that the pixel
// depth does not give, reads a null palette for indexed data without one,
// writes past its palette when that starts at an entry other than 0, and
// decodes from memory it never wrote when the file ends before the pixels
// it says it has. Its signature test reads a header of 18 bytes even from a
// shorter file.
class TgaGuard : public wxTGAHandler
{
public:
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index) override
    {
        const wxFileOffset start = stream.TellI();
        unsigned char hdr[18];
        stream.Read(hdr, sizeof hdr);
        const bool complete = stream.LastRead() == sizeof hdr;
        const long long left = bytesLeft(stream);
        if (stream.SeekI(start) == wxInvalidOffset)
            return false;
        if (!complete)
            return wxTGAHandler::LoadFile(image, stream, verbose, index);   // refused by its test

        const int idLength = hdr[0];
        const int colorType = hdr[1];
        const int imageType = hdr[2];
        const unsigned paletteStart = hdr[3] + 256u * hdr[4];
        const unsigned paletteLength = hdr[5] + 256u * hdr[6];
        const int paletteBits = hdr[7];
        const int width = (hdr[12] + 256 * hdr[13]) - (hdr[8] + 256 * hdr[9]);
        const int height = (hdr[14] + 256 * hdr[15]) - (hdr[10] + 256 * hdr[11]);
        const int bpp = hdr[16];
        const bool mapped = colorType == 1;
        const bool rle = imageType >= 9;
        const int kind = rle ? imageType - 8 : imageType;   // 1 indexed, 2 colour, 3 grey

        const wxString unsupported = _("TGA: image format unsupported.");
        // The depths the reader decodes for each kind; it fails on the others,
        // but only after allocating the picture.
        const bool known = (kind == 1 && (bpp == 8 || bpp == 16))
                           || (kind == 2 && (bpp == 16 || bpp == 24 || bpp == 32))
                           || (kind == 3 && (bpp == 8 || bpp == 16));
        if (!known || (imageType != kind && imageType != kind + 8) || width <= 0 || height <= 0) {
            report(verbose, unsupported);
            return false;
        }
        const bool hasAlpha = mapped ? (paletteBits == 16 || paletteBits == 32)
                                     : (bpp == 16 || bpp == 32);
        // Where it writes alpha; alpha it allocates but does not write is
        // memory it never wrote.
        const bool writesAlpha = bpp == 16 || (kind == 2 && bpp == 32) || (kind == 1 && hasAlpha);
        if (writesAlpha != hasAlpha || (kind == 1 && !mapped && paletteLength != 0)
            || (mapped && paletteStart != 0)) {
            report(verbose, unsupported);
            return false;
        }

        if (left >= 0) {
            const int entry = paletteBits == 15 ? 2 : paletteBits / 8;
            const unsigned long long palette = mapped ? 1ull * paletteLength * unsigned(entry) : 0;
            const unsigned long long pixels = 1ull * unsigned(width) * unsigned(height) * unsigned(bpp / 8);
            const unsigned long long before = 18ull + unsigned(idLength) + palette;
            const unsigned long long data =
                static_cast<unsigned long long>(left) > before - 18 ? left - (before - 18) : 0;
            // Raw pixels must all be there; a run of 128 pixels takes at
            // least two bytes.
            if (static_cast<unsigned long long>(left) < before - 18
                || (rle ? pixels / 128 > data : pixels > data)) {
                report(verbose, _("TGA: couldn't read image data."));
                return false;
            }
        }
        return wxTGAHandler::LoadFile(image, stream, verbose, index);
    }

protected:
    bool DoCanRead(wxInputStream& stream) override
    {
        unsigned char hdr[18];
        stream.Read(hdr, sizeof hdr);
        if (stream.LastRead() != sizeof hdr)
            return false;
        wxMemoryInputStream header(hdr, sizeof hdr);
        return wxTGAHandler::DoCanRead(header);
    }
};

// ------------------------------------------------------------------ PNM

// The framework's PNM reader divides by a maximum sample value of 0, asks an
// invalid picture for its pixels when the header gives no size, forms the
// byte count in 32 bits, and leaves a raw RGB picture's missing end as
// whatever memory held. The header is read here exactly as it reads it,
// with the same stream classes, and checked before it sees the file.
void skipComments(wxInputStream& stream)
{
    // As it skips them: a text stream of its own for each line, whose
    // decoding state may differ from one shared by all.
    wxTextInputStream text(stream);
    if (stream.Peek() == '#') {
        text.ReadLine();
        skipComments(stream);
    }
}

class PnmGuard : public wxPNMHandler
{
public:
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index) override
    {
        const wxFileOffset start = stream.TellI();
        const long long total = bytesLeft(stream);
        char kind = 0;
        wxUint32 width = 0, height = 0;
        wxUint16 maxval = 0;
        long long headerLength = -1;
        {
            wxBufferedInputStream buffered(stream);
            wxTextInputStream text(buffered);
            skipComments(buffered);
            if (buffered.GetC() == 'P')
                kind = char(buffered.GetC());
            if (kind == '2' || kind == '3' || kind == '5' || kind == '6') {
                text.ReadLine();
                skipComments(buffered);
                text >> width >> height;
                skipComments(buffered);
                text >> maxval;
                // At the end of the file the buffer cannot tell where it is:
                // the header took it all.
                const wxFileOffset at = buffered.TellI();
                headerLength = at != wxInvalidOffset ? at - start : total >= 0 ? total : 0;
            }
        }
        if (stream.SeekI(start) == wxInvalidOffset)
            return false;
        if (headerLength < 0)
            return wxPNMHandler::LoadFile(image, stream, verbose, index);   // it reports it

        const unsigned long long samples =
            1ull * width * height * ((kind == '3' || kind == '6') ? 3 : 1);
        if (maxval == 0 || width == 0 || height == 0 || width > INT_MAX || height > INT_MAX
            || 3ull * width * height > INT_MAX) {
            report(verbose, _("PNM: File format is not recognized."));
            return false;
        }
        // Each sample takes a byte at least, in text as in binary; a raw RGB
        // picture must have all of its bytes.
        if (total >= 0 && samples > static_cast<unsigned long long>(total - headerLength)) {
            report(verbose, _("PNM: File seems truncated."));
            return false;
        }
        return wxPNMHandler::LoadFile(image, stream, verbose, index);
    }
};

// ------------------------------------------------------------------ XPM

// The framework's XPM reader copies overlapping strings, reads past the end
// of its buffer on an unterminated comment or string, reads lines the file
// does not have, fails an assertion on 64 or more characters per pixel or a
// colour key given twice, and then hands the palette memory it never wrote.
// The file's strings are taken out here as it takes them out, safely, and
// given to its decoder of XPM data only when that decoder can read them.
bool xpmStrings(std::vector<char>& text, std::vector<const char*>& lines)
{
    // The framework reads the file as a C string: a NUL ends it.
    const auto nul = std::find(text.begin(), text.end(), '\0');
    text.erase(nul, text.end());

    // Comments out, outside strings, as the framework removes them: it
    // steps over the character after each comment and after each string
    // without looking at it.
    std::string kept;
    for (size_t p = 0; p < text.size();) {
        const char c = text[p];
        if (c == '"' || c == '\'') {
            size_t q = p + 1;
            while (q < text.size() && !(text[q] == c && text[q - 1] != '\\'))
                ++q;
            if (q >= text.size()) {   // unterminated: the rest stays as it is
                kept.append(&text[p], text.size() - p);
                break;
            }
            kept.append(&text[p], q + 1 - p);
            p = q + 1;
            continue;
        }
        if (c == '/' && p + 1 < text.size() && text[p + 1] == '*') {
            size_t q = p + 2;
            while (q + 1 < text.size() && !(text[q] == '*' && text[q + 1] == '/'))
                ++q;
            if (q + 1 >= text.size()) {   // unterminated: the rest stays as it is
                kept.append(&text[p], text.size() - p);
                break;
            }
            p = q + 2;
            if (p < text.size())
                kept += text[p++];
            continue;
        }
        kept += c;
        ++p;
    }

    // The quoted strings, each ended by a line break; breaks inside one
    // split it, as they split it there.
    std::string joined;
    for (size_t p = 0; p < kept.size(); ++p) {
        if (kept[p] != '"')
            continue;
        const size_t q = kept.find('"', p + 1);
        joined.append(kept, p + 1, (q == std::string::npos ? kept.size() : q) - p - 1);
        joined += '\n';
        if (q == std::string::npos)
            break;
        p = q + 1;
    }

    // Lines as the framework makes them: the last keeps its line break.
    text.assign(1, '\0');   // what a look before the first line's start finds
    text.insert(text.end(), joined.begin(), joined.end());
    text.resize(text.size() + 16, '\0');   // and a look past the last line's end
    const size_t breaks = size_t(std::count(joined.begin(), joined.end(), '\n'));
    lines.clear();
    if (breaks == 0)
        return false;
    lines.push_back(&text[1]);
    for (size_t i = 1; i <= joined.size() && lines.size() < breaks; ++i) {
        if (text[i] == '\n') {
            text[i] = '\0';
            lines.push_back(&text[i + 1]);
        }
    }
    lines.push_back(nullptr);
    return true;
}

class XpmGuard : public wxXPMHandler
{
public:
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int) override
    {
        std::vector<unsigned char> bytes;
        if (!readAll(stream, size_t{256} << 20, bytes) || bytes.empty()) {
            report(verbose, _("XPM: couldn't read the file."));
            return false;
        }
        std::vector<char> text(bytes.begin(), bytes.end());
        std::vector<const char*> lines;
        if (!xpmStrings(text, lines)) {
            report(verbose, _("XPM: incorrect header format!"));
            return false;
        }
        const size_t count = lines.size() - 1;
        unsigned width = 0, height = 0, colours = 0, cpp = 0;
        if (std::sscanf(lines[0], "%u %u %u %u", &width, &height, &colours, &cpp) == 4) {
            if (cpp == 0 || cpp >= 64) {
                report(verbose, _("XPM: incorrect header format!"));
                return false;
            }
            if (1ull + colours + height > count) {
                report(verbose, wxString::Format(_("XPM: truncated image data at line %d!"),
                                                 int(count)));
                return false;
            }
            std::set<wxString> keys;
            for (size_t i = 1; i <= colours; ++i) {
                if (std::strlen(lines[i]) < cpp + 5) {
                    report(verbose, wxString::Format(
                                        _("XPM: incorrect colour description in line %d"), int(i)));
                    return false;
                }
                // Keys as the decoder keeps them: a key given twice would
                // leave part of its palette unwritten.
                if (!keys.insert(wxString(std::string(lines[i], cpp).c_str())).second) {
                    report(verbose, wxString::Format(
                                        _("XPM: colour key given twice at line %d"), int(i)));
                    return false;
                }
            }
            for (size_t j = 0; j < height; ++j) {
                const size_t at = 1 + colours + j;
                if (std::strlen(lines[at]) < 1ull * width * cpp) {
                    report(verbose, wxString::Format(_("XPM: truncated image data at line %d!"),
                                                     int(at)));
                    return false;
                }
            }
        }
        // Anything else its own checks report.
        wxImage decoded = wxXPMDecoder().ReadData(lines.data());
        if (!decoded.IsOk())
            return false;
        *image = decoded;
        return true;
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
    replaceImageHandler(new TgaGuard);
    replaceImageHandler(new PnmGuard);
    replaceImageHandler(new XpmGuard);
}
