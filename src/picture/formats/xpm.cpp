#include "picture/formats/xpm.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <wx/imagxpm.h>
#include <wx/log.h>
#include <wx/palette.h>
#include <wx/translation.h>

#include "picture/formats/headerpass.h"
#include "picture/formats/xpmcolours.h"

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The file's text with its comments removed, outside quoted strings, as
// the framework's decoder removes them: the character right after a
// comment is kept without being looked at. An unterminated string or
// comment keeps the rest as it is. `settled` is false when more text could
// change the result (the text ends inside a string or comment, or after a
// lone '/').
std::string withoutComments(std::string_view text, bool& settled)
{
    std::string kept;
    kept.reserve(text.size());
    settled = true;
    const std::size_t n = text.size();
    for (std::size_t p = 0; p < n;) {
        const char c = text[p];
        if (c == '"' || c == '\'') {
            std::size_t q = p + 1;
            while (q < n && !(text[q] == c && text[q - 1] != '\\'))
                ++q;
            if (q >= n) {
                kept.append(text.substr(p));
                settled = false;
                break;
            }
            kept.append(text.substr(p, q + 1 - p));
            p = q + 1;
            continue;
        }
        if (c == '/' && p + 1 < n && text[p + 1] == '*') {
            std::size_t q = p + 2;
            while (q + 1 < n && !(text[q] == '*' && text[q + 1] == '/'))
                ++q;
            if (q + 1 >= n) {
                kept.append(text.substr(p));
                settled = false;
                break;
            }
            p = q + 2;
            if (p < n)
                kept += text[p++];
            else
                settled = false;
            continue;
        }
        if (c == '/' && p + 1 == n)
            settled = false;
        kept += c;
        ++p;
    }
    return kept;
}

// The lines of the decoder: the contents of each quoted string followed by
// a line break (no escapes; the character after a closing quote is passed
// over, as the decoder passes over it); each line without its break but
// the last, which keeps it. With `firstOnly`, stops after the first string;
// `closed` then says whether it ended.
std::vector<std::string_view> xpmLines(const std::string& kept, std::string& joined,
                                       bool firstOnly, bool& closed)
{
    joined.clear();
    closed = false;
    for (std::size_t p = 0; p < kept.size(); ++p) {
        if (kept[p] != '"')
            continue;
        const std::size_t q = kept.find('"', p + 1);
        const std::size_t end = q == std::string::npos ? kept.size() : q;
        joined.append(kept, p + 1, end - p - 1);
        joined += '\n';
        if (q == std::string::npos)
            break;
        if (firstOnly) {
            closed = true;
            break;
        }
        p = q + 1;
    }
    std::vector<std::string_view> lines;
    const std::string_view all(joined);
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            break;
        // The last line keeps its break.
        lines.push_back(end + 1 == all.size() ? all.substr(start) : all.substr(start, end - start));
        start = end + 1;
        if (firstOnly)
            break;
    }
    return lines;
}

// A file's text as the decoder reads it: as a C string, a NUL ends it.
std::string_view asText(ByteReader& in, bool& ended)
{
    const std::size_t n = in.remaining();
    const auto* p = reinterpret_cast<const char*>(in.take(n));
    std::string_view text(p ? p : "", p ? n : 0);
    const std::size_t nul = text.find('\0');
    ended = nul != std::string_view::npos;
    return ended ? text.substr(0, nul) : text;
}

XpmHeader headerOf(std::string_view line)
{
    XpmHeader h;
    const std::string copy(line);
    h.read = std::sscanf(copy.c_str(), "%u %u %u %u", &h.width, &h.height, &h.colours,
                         &h.charsPerPixel) == 4;
    return h;
}

struct Rgb
{
    unsigned char r = 0, g = 0, b = 0;
};

unsigned char hexPair(char digit1, char digit2)
{
    // The decoder's arithmetic, for any character.
    const auto value = [](char d) {
        if (d >= 'a')
            return static_cast<unsigned char>(d - 'a' + 0x0a);
        if (d >= 'A')
            return static_cast<unsigned char>(d - 'A' + 0x0a);
        return static_cast<unsigned char>(d - '0');
    };
    return static_cast<unsigned char>(0x10 * value(digit1) + value(digit2));
}

// Where the colour of a colour line starts (after "c ", else "g ", "g4 ",
// "m ", "b ", "s ", each after white space): the rest of the line, as the
// decoder takes it. npos when there is none.
std::size_t colourStart(std::string_view line, std::size_t from)
{
    static const char* const targets[] = {"c ", "g ", "g4 ", "m ", "b ", "s "};
    for (const char* target : targets) {
        const std::size_t length = std::strlen(target);
        for (std::size_t r = from; r < line.size(); ++r) {
            if (line[r] != target[0] || !isSpace(line[r - 1]))
                continue;
            if (line.substr(r, length) == target)
                return r + length;
        }
    }
    return std::string_view::npos;
}

// The colour `text` names: #rrggbb, #rrrrggggbbbb, None or a name of the
// table (spaces left out, in any case, "grey" for "gray"). `rgb` is left
// as it was for None.
bool colourOf(std::string_view text, bool& none, Rgb& rgb)
{
    none = false;
    if (!text.empty() && text[0] == '#' && (text.size() == 7 || text.size() == 13)) {
        const std::size_t ofs = text.size() == 7 ? 2 : 4;
        rgb.r = hexPair(text[1], text[2]);
        rgb.g = hexPair(text[ofs + 1], text[ofs + 2]);
        rgb.b = hexPair(text[2 * ofs + 1], text[2 * ofs + 2]);
        return true;
    }
    std::string name;
    for (const char c : text)
        if (c != ' ')
            name += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    const std::size_t grey = name.find("grey");
    if (grey != std::string::npos)
        name[grey + 2] = 'a';
    if (name == "none") {
        none = true;
        return true;
    }
    unsigned char found[3];
    if (!xpmColourByName(name, found))
        return false;
    rgb.r = found[0], rgb.g = found[1], rgb.b = found[2];
    return true;
}

struct KeyHash
{
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
};
using ColourMap = std::unordered_map<std::string_view, Rgb, KeyHash>;

// The pixels of rows [0, rows) into `out` (nothing is written when it is
// null); false at the first key the colours do not have.
bool decodeRows(const std::vector<std::string_view>& lines, const XpmHeader& h,
                const ColourMap& colours, std::size_t rows, unsigned char* out)
{
    const std::size_t cpp = h.charsPerPixel;
    for (std::size_t j = 0; j < rows; ++j) {
        const std::string_view line = lines[1 + std::size_t(h.colours) + j];
        for (std::size_t i = 0; i < h.width; ++i) {
            const auto entry = colours.find(line.substr(i * cpp, cpp));
            if (entry == colours.end())
                return false;
            if (out) {
                *out++ = entry->second.r;
                *out++ = entry->second.g;
                *out++ = entry->second.b;
            }
        }
    }
    return true;
}

}   // namespace

XpmHeader readXpmHeader(ByteReader& in)
{
    bool ended = false, settled = false, closed = false;
    const std::string_view text = asText(in, ended);
    const std::string kept = withoutComments(text, settled);
    std::string joined;
    const std::vector<std::string_view> lines = xpmLines(kept, joined, true, closed);
    if (!ended && (!settled || !closed))
        in.u8();   // more of the file could change the first line
    return lines.empty() ? XpmHeader() : headerOf(lines[0]);
}

wxString decodeXpm(ByteReader& in, wxImage& image)
{
    const wxString badHeader = _("XPM: incorrect header format!");
    bool ended = false, settled = false, closed = false;
    const std::string kept = withoutComments(asText(in, ended), settled);
    std::string joined;
    const std::vector<std::string_view> lines = xpmLines(kept, joined, false, closed);
    if (lines.empty())
        return badHeader;
    const XpmHeader h = headerOf(lines[0]);
    if (!h.sound() || !frameworkPictureFits(h.width, h.height))
        return badHeader;
    const std::size_t cpp = h.charsPerPixel;

    // The colours, one line each; a key given again takes the later colour.
    ColourMap colours;
    std::vector<std::string_view> order;
    std::string_view maskKey;
    bool masked = false;
    Rgb rgb;   // a None colour keeps the colour of the line before, as in the decoder
    for (std::size_t i = 0; i < h.colours; ++i) {
        const int number = int(1 + i);
        if (1 + i >= lines.size() || lines[1 + i].size() < cpp + 5)
            return wxString::Format(_("XPM: incorrect colour description in line %d"), number);
        const std::string_view line = lines[1 + i];
        const std::size_t start = colourStart(line, cpp);
        bool none = false;
        if (start == std::string_view::npos || !colourOf(line.substr(start), none, rgb))
            return wxString::Format(_("XPM: malformed colour definition '%s' at line %d!"),
                                    wxString(std::string(line).c_str()), number);
        const std::string_view key = line.substr(0, cpp);
        if (none) {
            maskKey = key;
            masked = true;
        }
        if (colours.find(key) == colours.end())
            order.push_back(key);
        colours[key] = rgb;
    }
    // None made the first colour no other key has.
    if (masked) {
        std::unordered_set<std::uint32_t> used;
        for (const auto& entry : colours)
            used.insert(std::uint32_t(entry.second.r) << 16 | std::uint32_t(entry.second.g) << 8 |
                        entry.second.b);
        std::uint32_t free = 0;
        while (free <= 0xffffff && used.count(free))
            ++free;
        if (free > 0xffffff)
            return _("XPM: no colors left to use for mask!");
        Rgb& mask = colours[maskKey];
        mask.r = static_cast<unsigned char>(free >> 16);
        mask.g = static_cast<unsigned char>(free >> 8);
        mask.b = static_cast<unsigned char>(free);
    }

    // Every row there and long enough before the picture is made; a
    // damaged pixel before the first short row is reported first, as the
    // decoder would.
    std::size_t rows = 0;
    while (rows < h.height) {
        const std::size_t at = 1 + std::size_t(h.colours) + rows;
        if (at >= lines.size() || lines[at].size() < std::uint64_t(h.width) * cpp)
            break;
        ++rows;
    }
    const wxString badPixels = _("XPM: Malformed pixel data!");
    if (rows < h.height) {
        if (!decodeRows(lines, h, colours, rows, nullptr))
            return badPixels;
        return wxString::Format(_("XPM: truncated image data at line %d!"),
                                int(1 + std::size_t(h.colours) + rows));
    }
    if (!image.Create(int(h.width), int(h.height), false))
        return badHeader;
    if (!decodeRows(lines, h, colours, rows, image.GetData())) {
        image.Destroy();
        return badPixels;
    }
    if (masked) {
        const Rgb& mask = colours[maskKey];
        image.SetMaskColour(mask.r, mask.g, mask.b);
    }
    std::vector<unsigned char> r, g, b;
    for (const std::string_view key : order) {
        const Rgb& c = colours[key];
        r.push_back(c.r);
        g.push_back(c.g);
        b.push_back(c.b);
    }
    image.SetPalette(wxPalette(int(order.size()), r.data(), g.data(), b.data()));
    return wxString();
}

XpmHandler::XpmHandler()
{
    standFor(wxXPMHandler());
}

bool XpmHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int)
{
    image->Destroy();
    std::vector<unsigned char> bytes;
    wxString report = _("XPM: incorrect header format!");
    if (readWholeStream(stream, bytes, readerFileLimit)) {
        ByteReader in(bytes.data(), bytes.size());
        report = decodeXpm(in, *image);
    }
    if (report.empty())
        return true;
    image->Destroy();
    if (verbose)
        wxLogError("%s", report);
    return false;
}

bool XpmHandler::SaveFile(wxImage* image, wxOutputStream& stream, bool verbose)
{
    wxXPMHandler framework;
    return framework.SaveFile(image, stream, verbose);
}

DecodeNeed XpmHandler::readNeed(const ByteSource& file, std::uint64_t length)
{
    const XpmHeader h = parseFileStart<XpmHeader>(file, length, std::size_t{64} * 1024, readXpmHeader);
    // Besides the file, its text without comments and its lines: twice
    // the file at most.
    if (!h.sound())
        return decodeNeed(0, 0, false, 2 * length, length);
    return decodeNeed(h.width, h.height, false, 2 * length, length);
}

bool XpmHandler::DoCanRead(wxInputStream& stream)
{
    char head[9];
    stream.Read(head, sizeof head);
    return stream.LastRead() == sizeof head && std::memcmp(head, "/* XPM */", sizeof head) == 0;
}
