// The GIF reader against the framework's own: the same pictures from sound
// files, a report and no crash from damaged ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/imaggif.h>
#include <wx/palette.h>
#include <wx/file.h>
#include <wx/wfstream.h>

#include "load/loadpicture.h"
#include "load/photorecord.h"
#include "picture/finish.h"
#include "picture/formats/gif.h"
#include "picture/handlers.h"
#include "testutil.h"

namespace {

// A GIF written byte by byte, so that each case has exactly the blocks it
// means to have: palettes where they are wanted, offsets, interlacing,
// transparency and comments. The LZW data holds only single-pixel codes,
// with a clear code before the table would widen them: valid for every
// decoder, and easy to damage on purpose.
struct GifFrame
{
    // The offset and size go out as 16-bit fields, so each must lie between 0 and 65535. The
    // offset is counted from the top left corner of the screen given to makeGif.
    int left = 0, top = 0, width = 1, height = 1;
    std::vector<uint8_t> localPalette;   // RGB triples; empty: the global one
    bool interlaced = false;
    // Any negative value leaves the transparency flag clear. Others are written as one byte
    // without a check against the palette, which lets a case name an index past its end.
    int transparent = -1;
    // Written as one block behind a single length byte, so at most 255 characters. An empty
    // comment writes no block.
    std::string comment;
    // Must hold at least width * height bytes, since makeGif copies whole rows out of it. Whoever
    // changes the size has to make the pixels again.
    std::vector<uint8_t> pixels;   // row by row from the top
};

// The smallest power of two that holds the entries, never under 1 because GIF has no smaller
// palette: 0 to 2 entries give 1, 3 give 2, 16 give 4, 256 give 8.
int paletteBits(size_t entries)
{
    int bits = 1;
    while ((size_t{1} << bits) < entries)
        ++bits;
    return bits;
}

// GIF stores its 16-bit numbers low byte first: 333 is 0x014D and goes out as 4D 01.
void put16(std::string& out, int v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

// Packs clear codes, pixels and an end code into a bit stream, then cuts it into length-prefixed
// blocks. Every pixel must be below 1 << minSize, or it would be read as a clear or end code, or
// as a table entry.
std::string lzw(const std::vector<uint8_t>& pixels, int minSize)
{
    const int clear = 1 << minSize;
    // One bit more than the pixels need, because the clear and end codes follow the last pixel
    // value. With minSize 4 the pixels are 0 to 15, clear is 16, end is 17 and each code takes 5
    // bits.
    const int width = minSize + 1;
    std::string data;
    uint32_t acc = 0;
    int bits = 0;
    const auto put = [&](int code) {
        // Codes fill each byte from its lowest bit up. At most 7 bits wait here from the code
        // before, so 32 bits are ample for a new one of up to 9.
        acc |= uint32_t(code) << bits;
        bits += width;
        while (bits >= 8) {
            data += char(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    };
    // A decoder adds a table entry for each code after the first that follows a clear, and widens
    // its codes once the table reaches 2 * clear. For minSize 4 the table starts at 18, and 13
    // pixels fill it only to 30, short of the 32 that would make codes 6 bits wide. For minSize 2
    // each pixel gets its own clear.
    const int perClear = std::max(1, clear - 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Also true for the first pixel, so the stream opens with a clear code.
        if (i % size_t(perClear) == 0)
            put(clear);
        put(pixels[i]);
    }
    put(clear + 1);
    // The last code seldom ends on a byte boundary. The bits left over go out in one more byte,
    // with zeros above them.
    if (bits)
        data += char(acc & 0xFF);
    std::string blocks;
    // A block's length is a single byte, so 255 is the most it can hold. A zero length ends the
    // data, and substr gives the last block whatever remains.
    for (size_t i = 0; i < data.size(); i += 255) {
        const std::string part = data.substr(i, 255);
        blocks += char(part.size());
        blocks += part;
    }
    return blocks + '\0';
}

std::string paletteBytes(const std::vector<uint8_t>& palette)
{
    std::string out(palette.begin(), palette.end());
    // A palette in the file has a power of two as its entry count, so short ones are filled up
    // with black: 3 entries take 2 bits and grow from 9 bytes to 12.
    out.resize(3 * (size_t{1} << paletteBits(palette.size() / 3)), '\0');
    return out;
}

// Puts the blocks together in file order: header, global palette, then for each frame its comment,
// graphic control block, descriptor, local palette and data. It checks nothing, so a case can
// describe a file that breaks the format's rules.
std::string makeGif(int screenW, int screenH, const std::vector<uint8_t>& globalPalette,
                    const std::vector<GifFrame>& frames, const char* version = "89a")
{
    std::string out = std::string("GIF") + version;
    put16(out, screenW);
    put16(out, screenH);
    const int gbits = paletteBits(globalPalette.size() / 3);
    // The top bit announces a global palette and the low three hold its size in bits less one: 16
    // entries give 0xF3. Without a palette the byte is 0 and no colours follow.
    out += char(globalPalette.empty() ? 0 : 0x80 | 0x70 | (gbits - 1));
    // Zero bytes are appended as single characters, here and below, because a string literal would
    // end at its first zero.
    out += '\0';
    out += '\0';
    if (!globalPalette.empty())
        out += paletteBytes(globalPalette);
    for (const GifFrame& f : frames) {
        if (!f.comment.empty()) {
            out += "\x21\xFE";
            out += char(f.comment.size());
            out += f.comment;
            out += '\0';
        }
        // Written for every frame, transparent or not, and always 8 bytes long. victim() counts on
        // that length.
        out += "\x21\xF9\x04";
        out += char(f.transparent >= 0 ? 0x01 : 0x00);
        put16(out, 10);
        out += char(f.transparent >= 0 ? f.transparent : 0);
        out += '\0';
        out += ',';
        put16(out, f.left);
        put16(out, f.top);
        put16(out, f.width);
        put16(out, f.height);
        // The palette the frame really uses decides its LZW code size, so frames of one file may
        // differ in it.
        const std::vector<uint8_t>& pal = f.localPalette.empty() ? globalPalette : f.localPalette;
        const int bits = paletteBits(pal.size() / 3);
        int flags = f.interlaced ? 0x40 : 0;
        if (!f.localPalette.empty())
            flags |= 0x80 | (bits - 1);
        out += char(flags);
        if (!f.localPalette.empty())
            out += paletteBytes(f.localPalette);
        // The pixels in the file's order: interlaced rows by pass.
        std::vector<uint8_t> stored;
        std::vector<int> rows;
        // Interlaced rows come in four passes, and a pass whose start is past the last row adds
        // nothing. Five rows are stored as 0, 4, 2, 1, 3, and a single row is just 0.
        if (f.interlaced) {
            static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < f.height; y += step[pass])
                    rows.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y)
                rows.push_back(y);
        }
        for (const int y : rows) {
            const auto row = f.pixels.begin() + std::ptrdiff_t(y) * f.width;
            stored.insert(stored.end(), row, row + f.width);
        }
        // GIF data starts at code size 2 even for two colours. A palette of two entries can
        // therefore carry pixels 2 and 3 as valid codes, which the palette test below makes use
        // of.
        const int minSize = std::max(2, bits);
        out += char(minSize);
        out += lzw(stored, minSize);
    }
    return out + ';';
}

// Takes the generator's raw output rather than a distribution, as the standard fixes the former
// for a given seed but not the latter. A case thus has the same bytes with every library.
std::vector<uint8_t> somePalette(int entries, int seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> pal;
    pal.reserve(size_t(entries) * 3);
    for (int i = 0; i < 3 * entries; ++i)
        pal.push_back(uint8_t(rng()));
    return pal;
}

// Values run from 0 to colours - 1, so a sound frame needs a palette with at least that many
// entries.
std::vector<uint8_t> somePixels(int w, int h, int colours, int seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> px;
    px.reserve(size_t(w) * size_t(h));
    for (int i = 0; i < w * h; ++i)
        px.push_back(uint8_t(rng() % unsigned(colours)));
    return px;
}

GifFrame frame(int w, int h, int colours, int seed)
{
    GifFrame f;
    f.width = w;
    f.height = h;
    f.pixels = somePixels(w, h, colours, seed);
    return f;
}

// What the framework's own GIF handler makes of a file.
wxImage frameworkDecode(const wxString& path)
{
    wxImage image;
    wxFileInputStream in(path);
    wxGIFHandler handler;
    wxLogNull quiet;
    // The index -1 asks for the handler's default picture. A failed load may leave something in
    // the image, and Destroy makes IsOk() false so that the comparison stops with a clear message.
    if (!handler.LoadFile(&image, in, false, -1))
        image.Destroy();
    // Then finished as the viewer finishes every picture it decodes (its
    // mask made transparent), so that only the readers are compared.
    wxFile file(path);
    if (image.IsOk() && file.IsOpened())
        finishPicture(image, file.fd(), wxBITMAP_TYPE_GIF);
    return image;
}

// Everything a caller can see of a decoded picture, compared.
void expectSamePicture(const wxImage& ours, const wxImage& theirs, const wxString& what)
{
    ASSERT_TRUE(theirs.IsOk()) << what << ": the framework does not read it";
    ASSERT_TRUE(ours.IsOk()) << what;
    // Has to come before the pixels are compared: the byte count is taken from our picture and
    // used to read both buffers.
    ASSERT_EQ(ours.GetSize(), theirs.GetSize()) << what;
    const size_t bytes = size_t(ours.GetWidth()) * size_t(ours.GetHeight()) * 3;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ours.GetData()), bytes),
              std::string(reinterpret_cast<const char*>(theirs.GetData()), bytes))
        << what << ": pixels differ";
    EXPECT_EQ(ours.HasAlpha(), theirs.HasAlpha()) << what;
    ASSERT_EQ(ours.HasMask(), theirs.HasMask()) << what;
    if (ours.HasMask()) {
        EXPECT_EQ(ours.GetMaskRed(), theirs.GetMaskRed()) << what;
        EXPECT_EQ(ours.GetMaskGreen(), theirs.GetMaskGreen()) << what;
        EXPECT_EQ(ours.GetMaskBlue(), theirs.GetMaskBlue()) << what;
    }
    EXPECT_EQ(ours.GetType(), theirs.GetType()) << what;
    EXPECT_EQ(ours.GetOption(wxIMAGE_OPTION_GIF_COMMENT),
              theirs.GetOption(wxIMAGE_OPTION_GIF_COMMENT)) << what;
    const wxPalette& p = ours.GetPalette();
    const wxPalette& q = theirs.GetPalette();
    ASSERT_EQ(p.IsOk(), q.IsOk()) << what;
    if (p.IsOk()) {
        ASSERT_EQ(p.GetColoursCount(), q.GetColoursCount()) << what;
        for (int i = 0; i < p.GetColoursCount(); ++i) {
            unsigned char r1, g1, b1, r2, g2, b2;
            ASSERT_TRUE(p.GetRGB(i, &r1, &g1, &b1));
            ASSERT_TRUE(q.GetRGB(i, &r2, &g2, &b2));
            EXPECT_EQ(wxColour(r1, g1, b1), wxColour(r2, g2, b2)) << what << " palette entry " << i;
        }
    }
}

struct SoundCase
{
    const char* name;
    std::string bytes;   // empty: made by the ImageMagick command below
    // ImageMagick arguments without the command or the output name. The test chooses by this
    // pointer, not by whether bytes is empty.
    const char* convert = nullptr;
};

std::vector<SoundCase> soundCases()
{
    std::vector<SoundCase> cases;
    const auto pal16 = somePalette(16, 1);
    cases.push_back({"1x1", makeGif(1, 1, somePalette(2, 2), {frame(1, 1, 2, 3)})});
    // A full palette gives the widest codes, 9 bits, with a clear before every 253 pixels. The
    // 5661 pixels become 6396 bytes, so the data needs 25 full blocks and one of 21.
    cases.push_back({"333x17", makeGif(333, 17, somePalette(256, 4), {frame(333, 17, 256, 5)})});
    cases.push_back({"gif87a", makeGif(20, 9, pal16, {frame(20, 9, 16, 6)}, "87a")});
    {
        GifFrame f = frame(31, 23, 16, 7);
        f.interlaced = true;
        cases.push_back({"interlaced", makeGif(31, 23, pal16, {f})});
    }
    // Heights at which passes are missing or short: 1 row uses only the first pass, 2 rows the
    // first and last, 3 rows skip the second, 5 use all four, and 9 put two rows in the first.
    for (const int h : {1, 2, 3, 5, 9}) {
        GifFrame f = frame(7, h, 16, 8 + h);
        f.interlaced = true;
        cases.push_back({"interlaced, few rows", makeGif(7, h, pal16, {f})});
    }
    {
        GifFrame f = frame(12, 10, 8, 20);
        f.localPalette = somePalette(8, 21);
        cases.push_back({"local palette, no global one", makeGif(12, 10, {}, {f})});
        cases.push_back({"local palette over a global one", makeGif(12, 10, pal16, {f})});
        // Four colours against eight in the frame before, so the code size drops from 3 to 2
        // between the frames.
        GifFrame g = frame(12, 10, 4, 22);
        g.localPalette = somePalette(4, 23);
        cases.push_back({"a local palette in each frame", makeGif(12, 10, {}, {f, g})});
    }
    {
        GifFrame first = frame(10, 6, 16, 30);
        first.left = 5;
        first.top = 7;
        GifFrame second = frame(30, 20, 4, 31);
        second.localPalette = somePalette(4, 32);
        cases.push_back({"animation whose first frame is smaller and offset",
                         makeGif(30, 20, pal16, {first, second})});
    }
    {
        GifFrame first = frame(16, 16, 16, 40);
        first.transparent = 3;
        GifFrame second = frame(16, 16, 16, 41);
        cases.push_back({"transparent first frame of two", makeGif(16, 16, pal16, {first, second})});
    }
    {
        // The picture's own magenta moves off the mask colour.
        std::vector<uint8_t> pal = somePalette(4, 50);
        // Entry 1 becomes pure magenta, while the transparent index below is 2, so opaque magenta
        // pixels and transparent ones meet in one picture.
        pal[3] = 255, pal[4] = 0, pal[5] = 255;
        GifFrame f = frame(9, 9, 4, 51);
        f.transparent = 2;
        cases.push_back({"transparent, with magenta in the palette", makeGif(9, 9, pal, {f})});
        f.transparent = 200;   // past the palette's end
        cases.push_back({"transparent index past the palette", makeGif(9, 9, pal, {f})});
    }
    {
        GifFrame f = frame(5, 4, 2, 60);
        f.comment = "a comment";
        cases.push_back({"comment", makeGif(5, 4, somePalette(2, 61), {f})});
    }
    {
        GifFrame f = frame(8, 8, 16, 70);
        f.width = 40;   // larger than its screen, which the framework enlarges
        f.height = 3;
        // Made again for the new size: makeGif will copy 40 * 3 = 120 pixels, and the 8 x 8 frame
        // had only 64.
        f.pixels = somePixels(40, 3, 16, 71);
        cases.push_back({"first frame larger than the screen", makeGif(8, 8, pal16, {f})});
    }
    // Real LZW compression, palettes and frames as a common encoder writes them.
    cases.push_back({"ImageMagick rose", "", "rose:"});
    cases.push_back({"ImageMagick interlaced logo", "", "logo: -resize 333x217! -interlace GIF"});
    cases.push_back({"ImageMagick transparent", "", "rose: -fuzz 20% -transparent white"});
    cases.push_back({"ImageMagick animation with offsets", "",
                     "-size 20x10 xc:red -page 40x30+5+7 -size 20x10 xc:blue"
                     " -page +11+13 -size 9x9 xc:green -loop 0"});
    cases.push_back({"ImageMagick 2 colours", "", "rose: -colors 2"});
    return cases;
}

TEST(Gif, TheReaderIsTheOneRegisteredInTheFrameworksPlace)
{
    wxImageHandler* gif = wxImage::FindHandler(wxBITMAP_TYPE_GIF);
    ASSERT_NE(gif, nullptr);
    // The type, name and extension would fit the framework's handler as well. Only the class tells
    // the two apart.
    EXPECT_NE(dynamic_cast<GifHandler*>(gif), nullptr);
    EXPECT_EQ(gif->GetName(), "GIF file");
    EXPECT_EQ(gif->GetExtension(), "gif");
    EXPECT_EQ(gif->GetMimeType(), "image/gif");
    EXPECT_EQ(wxImage::FindHandler("gif", wxBITMAP_TYPE_ANY), gif);

    // The framework's order: BMP, PNG, JPEG, TIFF, GIF, ...
    std::vector<wxBitmapType> order;
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
         node = node->GetNext())
        order.push_back(static_cast<wxImageHandler*>(node->GetData())->GetType());
    ASSERT_GE(order.size(), 5u);
    EXPECT_EQ(order[0], wxBITMAP_TYPE_BMP);
    EXPECT_EQ(order[1], wxBITMAP_TYPE_PNG);
    EXPECT_EQ(order[2], wxBITMAP_TYPE_JPEG);
    EXPECT_EQ(order[3], wxBITMAP_TYPE_TIFF);
    EXPECT_EQ(order[4], wxBITMAP_TYPE_GIF);
    // FindHandler returns the first match, so a second GIF handler further down the list would go
    // unnoticed above.
    EXPECT_EQ(std::count(order.begin(), order.end(), wxBITMAP_TYPE_GIF), 1);
}

TEST(Gif, SoundFilesGiveTheFrameworksPicture)
{
    TempDir dir;
    int n = 0;
    for (const SoundCase& c : soundCases()) {
        // Files are opened by bare name, here and by the convert command, so these names and
        // dir.write must lead to the same directory.
        const wxString path = wxString::Format("case-%d.gif", n++);
        if (c.convert) {
            const std::string command = std::string("convert ") + c.convert + " " + path.ToStdString();
            // The cases with a command need ImageMagick's convert on the path. Without it the test
            // stops here as failed.
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        } else {
            dir.write(path, c.bytes);
        }
        const wxImage theirs = frameworkDecode(path);
        wxImage ours;
        // Set up after the framework's decode and anew for each case, so that it holds only what
        // loadPicture reports for this file.
        LogCapture log;
        loadPicture(ours, path);
        expectSamePicture(ours, theirs, c.name);
        EXPECT_TRUE(log.entries.empty()) << c.name << "\n" << log.dump();
    }
}

TEST(Gif, TheTransparencyOptionIsHonouredAsTheFrameworkHonoursIt)
{
    TempDir dir;
    std::vector<uint8_t> pal = somePalette(4, 80);
    pal[0] = pal[3], pal[1] = pal[4], pal[2] = pal[5];   // entry 0 shares entry 1's colour
    GifFrame f = frame(6, 6, 4, 81);
    // Pixels of index 0 look just like the transparent ones. A mask in the unchanged colour would
    // cover them too, so the readers must agree on how such pixels are treated.
    f.transparent = 1;
    dir.write("t.gif", makeGif(6, 6, pal, {f}));
    for (const wxString& option :
         {wxString(wxIMAGE_OPTION_GIF_TRANSPARENCY_HIGHLIGHT), wxString(wxIMAGE_OPTION_GIF_TRANSPARENCY_UNCHANGED)}) {
        wxImage ours, theirs;
        // The option is set on the target image before loading, because that is where a handler
        // looks for it. The handlers are called directly, so no finishing step touches the mask
        // before it is compared.
        ours.SetOption(wxIMAGE_OPTION_GIF_TRANSPARENCY, option);
        theirs.SetOption(wxIMAGE_OPTION_GIF_TRANSPARENCY, option);
        wxFileInputStream a("t.gif"), b("t.gif");
        GifHandler mine;
        wxGIFHandler framework;
        ASSERT_TRUE(mine.LoadFile(&ours, a, false));
        ASSERT_TRUE(framework.LoadFile(&theirs, b, false));
        expectSamePicture(ours, theirs, option);
    }
}

TEST(Gif, LaterFramesAndTheirCountAsTheFrameworkGivesThem)
{
    TempDir dir;
    const auto pal = somePalette(16, 90);
    GifFrame a = frame(10, 10, 16, 91), b = frame(4, 5, 16, 92), c = frame(10, 10, 16, 93);
    b.left = 3, b.top = 2, b.transparent = 5;
    c.localPalette = somePalette(8, 94);
    // The local palette has 8 entries, so the indexes must stay below 8. One of the first
    // 16-colour pixels could be 8, which at code size 3 is the clear code itself.
    c.pixels = somePixels(10, 10, 8, 95);
    dir.write("three.gif", makeGif(10, 10, pal, {a, b, c}));
    for (int index = 0; index < 3; ++index) {
        wxImage ours, theirs;
        wxFileInputStream x("three.gif"), y("three.gif");
        GifHandler mine;
        wxGIFHandler framework;
        ASSERT_TRUE(mine.LoadFile(&ours, x, false, index));
        ASSERT_TRUE(framework.LoadFile(&theirs, y, false, index));
        expectSamePicture(ours, theirs, wxString::Format("frame %d", index));
    }
    wxFileInputStream in("three.gif");
    EXPECT_EQ(GifHandler().GetImageCount(in), 3);
}

// A sound file to damage, and where its image data starts.
struct Victim
{
    std::string bytes;
    size_t descriptor;   // where its frame's descriptor starts
    size_t dataStart;    // just after the LZW minimum code size
};

Victim victim()
{
    GifFrame f = frame(64, 48, 16, 100);
    Victim v{makeGif(64, 48, somePalette(16, 101), {f}), 0, 0};
    // 6 bytes of signature and 7 of screen data make 13, then 48 of palette and 8 of control
    // block: the descriptor starts at 69. This holds only while the frame has no comment and the
    // palette needs no filling up.
    v.descriptor = 13 + 3 * 16 + 8;   // header, palette, graphic control block
    // The descriptor takes 10 bytes and the code size one more, so the data starts at 80 and the
    // code size is at 79.
    v.dataStart = v.descriptor + 10 + 1;
    return v;
}

TEST(Gif, DamagedLzwDataIsReportedNeverReadPast)
{
    TempDir dir;
    const Victim v = victim();
    std::mt19937 rng(12);
    for (int run = 0; run < 200; ++run) {
        std::string bytes = v.bytes;
        // Random bytes after the code size, up to the end or short of it.
        const size_t keep = v.dataStart + rng() % (bytes.size() - v.dataStart);
        // The sound file has 2160 bytes, so keep lies between 80 and 2159 and the new length
        // between 80 and 6158. Runs range from no data at all to far more than the picture needs.
        bytes.resize(keep + rng() % 4000);
        for (size_t i = v.dataStart; i < bytes.size(); ++i)
            bytes[i] = char(rng());
        dir.write("bad.gif", bytes);
        wxImage image;
        LogCapture log;
        loadPicture(image, "bad.gif");
        // Each run must leave a report, whether or not a picture comes out of it.
        ASSERT_FALSE(log.entries.empty()) << "run " << run << ": no report";
        if (image.IsOk()) {
            // The header and descriptor are untouched, so a picture that does come out must have
            // the size they state.
            EXPECT_EQ(image.GetSize(), wxSize(64, 48)) << "run " << run;
        }
    }
}

TEST(Gif, DamagedFilesGiveWhatCanBeReadWithAReport)
{
    TempDir dir;
    const Victim v = victim();
    const wxImage sound = [&] {
        dir.write("sound.gif", v.bytes);
        return frameworkDecode("sound.gif");
    }();
    ASSERT_TRUE(sound.IsOk());

    struct Case
    {
        const char* name;
        std::string bytes;
        bool picture;   // whether a picture comes out
        // Null where the wording is left open. One error entry is still demanded.
        const char* report;
    };
    const std::string& b = v.bytes;
    std::string minSize12 = b;
    // Code size 12 would start with codes of 13 bits, and GIF's codes end at 12.
    minSize12[v.dataStart - 1] = 12;   // codes wider than LZW allows
    const size_t at = v.descriptor;
    // Confirms the computed offset on the real bytes. If makeGif's layout changed, the edits below
    // would otherwise damage some other field unnoticed.
    ASSERT_EQ(b[at], ',');
    std::string zeroWidth = b;
    // Behind the comma come left and top with two bytes each, so the width is at +5 and +6 and the
    // height at +7 and +8.
    zeroWidth[at + 5] = 0, zeroWidth[at + 6] = 0;
    std::string huge = b;
    huge[at + 5] = char(0xFF), huge[at + 6] = char(0xFF);
    huge[at + 7] = char(0xFF), huge[at + 8] = char(0xFF);
    // Pixels run to 3 with only two colours. The codes themselves are valid at code size 2, so the
    // palette is the only thing wrong.
    std::string outOfPalette = makeGif(4, 4, somePalette(2, 110), {frame(4, 4, 4, 111)});
    const Case cases[] = {
        {"the end marker missing", b.substr(0, b.size() - 1), true,
         "GIF: data stream seems to be truncated."},
        {"half of the data", b.substr(0, v.dataStart + (b.size() - v.dataStart) / 2), true,
         "GIF: data stream seems to be truncated."},
        {"no data at all", b.substr(0, v.dataStart), false, "GIF: data stream seems to be truncated."},
        {"header only", b.substr(0, 13), false, "GIF: error in GIF image format."},
        {"no frame", b.substr(0, at - 8) + ';', false, "GIF: error in GIF image format."},
        {"code size 12", minSize12, false, nullptr},
        {"frame of no width", zeroWidth, false, "GIF: error in GIF image format."},
        {"frame claiming 65535 x 65535", huge, false, nullptr},
        {"pixels past the palette", outOfPalette, false, "GIF: error in GIF image format."},
        {"signature only", "GIF", false, "GIF: error in GIF image format."},
    };
    for (const Case& c : cases) {
        dir.write("bad.gif", c.bytes);
        wxImage image;
        LogCapture log;
        loadPicture(image, "bad.gif");
        EXPECT_EQ(image.IsOk(), c.picture) << c.name << "\n" << log.dump();
        // One damaged file, one message. It is an ASSERT because the lines below read the first
        // entry.
        ASSERT_EQ(log.entries.size(), 1u) << c.name << "\n" << log.dump();
        EXPECT_EQ(log.entries[0].level, wxLOG_Error) << c.name;
        if (c.report) {
            EXPECT_EQ(log.entries[0].text, c.report) << c.name;
        }
        if (c.picture && image.IsOk()) {
            // What was read is the sound picture's, the rest index 0.
            ASSERT_EQ(image.GetSize(), sound.GetSize()) << c.name;
            // The top left pixel is the first one stored, so it has been read even when half of
            // the data is gone.
            EXPECT_EQ(image.GetRed(0, 0), sound.GetRed(0, 0)) << c.name;
            EXPECT_EQ(image.GetBlue(0, 0), sound.GetBlue(0, 0)) << c.name;
        }
    }
}

}
