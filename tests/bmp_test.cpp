// The BMP, icon, cursor and animated cursor readers against the framework's
// own handlers on the same bytes: the same pictures, alpha, masks, palettes
// and options from sound files, or the picture of a file the framework reads
// right where it misreads one; one report in the framework's words and no
// crash from damaged ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <wx/imagbmp.h>
#include <wx/mstream.h>

#include "load/loadpicture.h"
#include "picture/formats/ani.h"
#include "picture/formats/bmp.h"
#include "picture/formats/ico.h"
#include "picture/metadata/metadata.h"
#include "testutil.h"

namespace {

// Low byte first, as the BMP and icon formats store numbers: 0x1234 becomes 34 12. The braced list
// builds a string of exactly two characters, so zero bytes are kept where a C string would end.
std::string le16(unsigned v)
{
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)};
}

std::string le32(std::uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A DIB header of `size` bytes (12 the old one, 16 OS/2's short one, 40
// and more Windows'), with `masks` inside a header of 52 bytes or more.
std::string dibHeader(std::int32_t w, std::int32_t h, unsigned bpp, std::uint32_t compression = 0,
                      std::uint32_t size = 40, std::uint32_t used = 0,
                      const std::vector<std::uint32_t>& masks = {})
{
    // The old header has 16-bit sides and ends at the bit count: 4 + 2 + 2 + 2 + 2 = 12 bytes.
    // Compression, used colours and masks have no place in it and are dropped. A height of -2 is
    // stored as 0xFFFE.
    if (size == 12)
        return le32(12) + le16(unsigned(w) & 0xFFFF) + le16(unsigned(h) & 0xFFFF) + le16(1) + le16(bpp);
    std::string d = le32(size) + le32(std::uint32_t(w)) + le32(std::uint32_t(h)) + le16(1) + le16(bpp);
    // The short header is just the first 16 bytes of the 40-byte one, so compression, used colours
    // and masks are dropped here too.
    if (size == 16)
        return d;
    // Six more fields bring the header to 40 bytes. The two resolutions differ on purpose of
    // comparison: swapped axes would show in the ResolutionX and ResolutionY options.
    d += le32(compression) + le32(0) + le32(2835) + le32(3780) + le32(used) + le32(0);
    for (std::uint32_t m : masks)
        d += le32(m);
    // Pads a longer header with zeros, but also cuts: with a size of 40 any masks just added are
    // lost again. A test that wants masks behind a 40-byte header appends them to the result
    // itself.
    d.resize(size, '\0');
    return d;
}

// Entries are stored blue, green, red, with a fourth zero byte except in the palette of the
// 12-byte header (`core`). The wrong choice shifts all colours after the first.
std::string palette(const std::vector<wxColour>& colours, bool core = false)
{
    std::string p;
    for (const wxColour& c : colours) {
        p += std::string{char(c.Blue()), char(c.Green()), char(c.Red())};
        if (!core)
            p += '\0';
    }
    return p;
}

// A BMP file: its header, then `dib` (header, masks, palette), `gap` bytes,
// then the pixels.
std::string bmpFile(const std::string& dib, const std::string& pixels, std::size_t gap = 0)
{
    // The pixel offset counts from the start of the file: 14 bytes of file header and a 40-byte
    // DIB header without palette or gap give 54. The gap is filled with 0x55 rather than zeros, so
    // that a reader which ignores the offset gets visibly wrong pixels.
    const std::uint32_t offset = std::uint32_t(14 + dib.size() + gap);
    return "BM" + le32(offset + std::uint32_t(pixels.size())) + le32(0) + le32(offset) + dib +
           std::string(gap, '\x55') + pixels;
}

// Rows of 24-bit pixels, bottom row first, each padded to 4 bytes.
std::string rows24(const std::vector<std::vector<wxColour>>& bottomUp)
{
    std::string out;
    for (const auto& row : bottomUp) {
        std::string line;
        for (const wxColour& c : row)
            line += std::string{char(c.Blue()), char(c.Green()), char(c.Red())};
        // Rounds the row up to a multiple of 4: two pixels are 6 bytes, and (6 + 3) / 4 * 4 is 8.
        line.resize((line.size() + 3) / 4 * 4, '\0');
        out += line;
    }
    return out;
}

// An icon or cursor file of the given pictures, each with its directory
// entry's width, colours and the two 16-bit fields (a cursor's hot spot).
struct IconPicture
{
    // `width` is written for the height byte too, and does not have to agree with the picture in
    // `data`; tests use that to steer the choice of entry. In a cursor, `planes` and `bitCount`
    // are the hot spot's x and y.
    unsigned width, colours, planes, bitCount;
    std::string data;
};

std::string iconFile(unsigned type, const std::vector<IconPicture>& pictures)
{
    std::string out = le16(0) + le16(type) + le16(unsigned(pictures.size()));
    // The pictures follow the directory of 6 bytes and 16 per entry, in the same order, so the
    // first of two starts at 38. An entry with empty data takes the offset of whatever comes next,
    // or of the file's end.
    std::uint32_t offset = std::uint32_t(6 + 16 * pictures.size());
    for (const IconPicture& p : pictures) {
        out += std::string{char(p.width), char(p.width), char(p.colours), '\0'} + le16(p.planes) +
               le16(p.bitCount) + le32(std::uint32_t(p.data.size())) + le32(offset);
        offset += std::uint32_t(p.data.size());
    }
    for (const IconPicture& p : pictures)
        out += p.data;
    return out;
}

std::string readFile(const std::string& name)
{
    // A file that can't be opened gives an empty string, not an error.
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the convert command and returns the file it wrote. The output name must be the last word of
// `convert`, without spaces, as it is cut out from there. The file lands in the working directory,
// and the tests that call this create their TempDir first.
std::string made(const std::string& convert)
{
    const std::string command = "convert " + convert;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string out = convert.substr(convert.rfind(' ') + 1);
    // Drops a format prefix, so BMP3:b.bmp is read as b.bmp. Without a colon find() gives npos,
    // and npos + 1 wraps to 0, which keeps the whole name.
    return readFile(out.substr(out.find(':') + 1));
}

struct Decoded
{
    wxImage image;
    bool ok = false;
    std::vector<LogCapture::Entry> log;
};

// Loads `bytes` through one handler and keeps what it logged. The capture is in place before the
// load, and its entries are copied out before it goes away at the return. An index of -1 leaves
// the choice among several pictures to the handler.
Decoded decode(wxImageHandler& handler, const std::string& bytes, int index = -1)
{
    Decoded d;
    LogCapture log;
    wxMemoryInputStream in(bytes.data(), bytes.size());
    d.ok = handler.LoadFile(&d.image, in, true, index);
    d.log = log.entries;
    return d;
}

// Compares two pictures property by property. The ASSERT checks leave this function but not the
// calling test, so a caller goes on to its next file. `options` is false where the two pictures
// come from files with different headers, whose options need not agree.
void expectSame(const wxImage& ours, const wxImage& theirs, const std::string& what,
                bool options = true)
{
    ASSERT_TRUE(theirs.IsOk()) << what << ": the framework does not read it";
    ASSERT_TRUE(ours.IsOk()) << what;
    ASSERT_EQ(ours.GetSize(), theirs.GetSize()) << what;
    // Counted from our picture alone and used on both buffers, which the size check above makes
    // valid.
    const std::size_t n = std::size_t(ours.GetWidth()) * std::size_t(ours.GetHeight());
    // Compared as strings of given length, so that zero bytes count like others and the whole
    // buffer is covered.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ours.GetData()), 3 * n),
              std::string(reinterpret_cast<const char*>(theirs.GetData()), 3 * n))
        << what << ": pixels differ";
    // Must stop on a difference: the block below reads both alpha planes, and a picture without
    // alpha has none to read.
    ASSERT_EQ(ours.HasAlpha(), theirs.HasAlpha()) << what;
    if (ours.HasAlpha()) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ours.GetAlpha()), n),
                  std::string(reinterpret_cast<const char*>(theirs.GetAlpha()), n))
            << what << ": alpha differs";
    }
    ASSERT_EQ(ours.HasMask(), theirs.HasMask()) << what;
    if (ours.HasMask()) {
        EXPECT_EQ(wxColour(ours.GetMaskRed(), ours.GetMaskGreen(), ours.GetMaskBlue()),
                  wxColour(theirs.GetMaskRed(), theirs.GetMaskGreen(), theirs.GetMaskBlue()))
            << what;
    }
    EXPECT_EQ(ours.HasPalette(), theirs.HasPalette()) << what;
    if (ours.HasPalette() && theirs.HasPalette()) {
        EXPECT_EQ(ours.GetPalette().GetColoursCount(), theirs.GetPalette().GetColoursCount()) << what;
    }
    for (const char* option : {"ResolutionUnit", "ResolutionX", "ResolutionY", "HotSpotX", "HotSpotY",
                               "BitmapFormat"}) {
        if (!options)
            break;
        // Both are checked, since GetOption() gives an empty string for an absent option and would
        // not tell it from one set to nothing.
        EXPECT_EQ(ours.HasOption(option), theirs.HasOption(option)) << what << ": " << option;
        EXPECT_EQ(ours.GetOption(option), theirs.GetOption(option)) << what << ": " << option;
    }
}

// Answers without failing the test, unlike expectSame(), because compareWithFramework() also needs
// to establish that two pictures differ. Masks, palettes and options are not looked at.
bool samePixels(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
        return false;
    const std::size_t n = std::size_t(a.GetWidth()) * std::size_t(a.GetHeight());
    return std::equal(a.GetData(), a.GetData() + 3 * n, b.GetData()) &&
           (!a.HasAlpha() || std::equal(a.GetAlpha(), a.GetAlpha() + n, b.GetAlpha()));
}

// A file of ours against the framework: `reference` holds the bytes the
// framework reads to the same picture: the same file, or, where it misreads
// this one (`fault` says how), one it reads right.
struct Variant
{
    // Two arguments mean that both readers get the same bytes. A reference and a fault go together
    // for files the framework misreads.
    Variant(std::string name, std::string bytes, std::string reference = {}, const char* fault = nullptr)
        : name(std::move(name)), bytes(std::move(bytes)), reference(std::move(reference)), fault(fault)
    {
    }

    std::string name;
    std::string bytes;
    std::string reference;   // empty: the same bytes
    const char* fault;
};

// Decodes each file with our reader and its reference with the framework's, and expects one
// picture from both. It then checks the stated fault and the size that readNeed() gives before
// decoding. Failures do not stop the loop, so one run shows all files that differ.
void compareWithFramework(SizedImageHandler& ours, wxImageHandler& theirs,
                          const std::vector<Variant>& variants)
{
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name + (v.fault ? std::string(" (the framework: ") + v.fault + ")" : ""));
        const Decoded mine = decode(ours, v.bytes);
        const Decoded stock = decode(theirs, v.reference.empty() ? v.bytes : v.reference);
        EXPECT_TRUE(mine.ok);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty log.
        EXPECT_TRUE(mine.log.empty()) << mine.log.front().text;
        EXPECT_TRUE(stock.ok);
        // A file of another header may give other options.
        expectSame(mine.image, stock.image, v.name, v.reference.empty());
        if (v.fault) {
            // The fault is the framework's: its picture of this file is another.
            const Decoded misread = decode(theirs, v.bytes);
            // Holds when the framework refuses the file or draws other pixels. Should a framework
            // read the file as we do, this fails and shows that the variant's separate reference
            // is no longer needed.
            EXPECT_FALSE(misread.ok && samePixels(misread.image, mine.image));
        }
        // The memory check's size is the decoded picture's.
        const MemorySource source(reinterpret_cast<const unsigned char*>(v.bytes.data()), v.bytes.size());
        const DecodeNeed need = ours.readNeed(source, v.bytes.size());
        if (mine.image.IsOk()) {
            EXPECT_EQ(need.width, std::uint32_t(mine.image.GetWidth()));
            EXPECT_EQ(need.height, std::uint32_t(mine.image.GetHeight()));
            // The need must cover at least the file's bytes together with three bytes a pixel; the
            // product is taken in 64 bits so that a large picture can't wrap it.
            EXPECT_GE(need.bytes, v.bytes.size() + 3 * std::uint64_t(need.width) * need.height);
        }
    }
}

const wxColour red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), yellow(255, 255, 0),
    grey(128, 128, 128), white(255, 255, 255), black(0, 0, 0);

// A 16-bit field of `bits` bits spread over 0..255.
unsigned char spread(unsigned v, unsigned bits)
{
    // Adding half of the maximum rounds to the nearest value: for 5 bits, 10 gives (2550 + 15) /
    // 31 = 82, where a plain shift by 3 would give 80. The ends stay exact, 0 to 0 and 31 to 255.
    const unsigned max = (1u << bits) - 1;
    return static_cast<unsigned char>((v * 255 + max / 2) / max);
}

TEST(BmpReader, EveryVariantGivesTheFrameworksPicture)
{
    // Created before the first made(), which writes its files by bare names.
    TempDir dir;
    std::vector<Variant> v;
    for (const char* convert : {
             "rose: -resize 33x17! a.bmp",
             "rose: -resize 33x17! -colors 16 -compress RLE BMP3:b.bmp",
             "rose: -resize 13x7! -colors 200 -compress none BMP3:c8.bmp",
             "rose: -resize 13x7! -colors 16 -compress none BMP3:c4.bmp",
             "rose: -resize 13x7! -colors 2 -compress none BMP3:c1.bmp",
             "rose: -resize 13x7! -flip -colors 200 -compress RLE BMP3:c8rle.bmp",
             "rose: -resize 13x7! BMP2:core.bmp",
             "rose: -resize 13x7! -colors 16 BMP2:core4.bmp",
             "rose: -resize 13x7! -colors 2 BMP2:core1.bmp",
         })
        v.push_back({convert, made(convert)});

    // Five colours, so headers that go with this palette say 5 used colours, or the palette is
    // filled up with zeros to the full count.
    const std::vector<wxColour> colours = {black, red, green, blue, yellow};
    const std::string pal = palette(colours);
    // 8-bit rows, top down and bottom up; a gap before the pixels.
    v.push_back({"8-bit top down", bmpFile(dibHeader(3, -2, 8, 0, 40, 5) + pal, std::string("\1\2\3\0\4\0\1\0", 8))});
    // Literals with zero bytes are given their length, as they would end at the first zero
    // otherwise. Here two rows of 3 indices are padded to 4 each, and 7 bytes lie between palette
    // and pixels.
    v.push_back({"8-bit after a gap", bmpFile(dibHeader(3, 2, 8, 0, 40, 5) + pal, std::string("\1\2\3\0\4\0\1\0", 8), 7)});
    // Three pixels take a byte and a half: 0x12 0x30 is 1, 2, 3 and an unused half, then two bytes
    // of padding.
    v.push_back({"4-bit of odd width", bmpFile(dibHeader(3, 1, 4, 0, 40, 5) + pal, std::string("\x12\x30\0\0", 4))});
    // One bit can name just two colours, yet the header claims 256, so 5 + 251 entries stand
    // before the pixels and must be skipped. Nine pixels need a second byte: 0xA5 0x80 is 1 0 1 0
    // 0 1 0 1, then 1.
    v.push_back({"1-bit of 256 colours", bmpFile(dibHeader(9, 1, 1, 0, 40, 256) + pal + std::string(size_t{4} * 251, '\0'),
                                                 std::string("\xA5\x80\0\0", 4))});
    // Two rows of 8 bytes would be 16; the file stops after 14, when the last pixel is complete
    // but its padding is not there.
    v.push_back({"24-bit top down, the last row's padding cut",
                 bmpFile(dibHeader(2, -2, 24), std::string("\0\0\xFF\0\xFF\0\0\0\xFF\0\0\x80\x80\x80", 14))});
    v.push_back({"24-bit, V4 header", bmpFile(dibHeader(2, 1, 24, 0, 108), rows24({{grey, yellow}}))});
    // The old header has no field for used colours, so an 8-bit picture carries all 256 entries,
    // here 5 + 251 of 3 bytes each.
    v.push_back({"old header, 8 bits, 3-byte palette",
                 bmpFile(dibHeader(3, 2, 8, 0, 12) + palette(colours, true) + std::string(size_t{3} * 251, '\0'),
                         std::string("\1\2\3\0\3\2\1\0", 8))});
    v.push_back({"old header, negative height: top down", bmpFile(dibHeader(2, -2, 24, 0, 12),
                                                                  rows24({{red, green}, {blue, white}}))});
    // Four pixels with alpha 0x80, 0x40, 0xFF and 0x01 in the top byte. Several variants below
    // share them and differ in whether the header makes that byte alpha.
    const std::string argb = le32(0x80FF0000) + le32(0x4000FF00) + le32(0xFF0000FF) + le32(0x01808080);
    v.push_back({"32-bit with alpha", bmpFile(dibHeader(2, 2, 32), argb)});
    // The top bytes are all zero, which would make the picture wholly invisible if taken as alpha;
    // the expected picture has no alpha at all.
    v.push_back({"32-bit, alpha all 0: none", bmpFile(dibHeader(1, 2, 32), le32(0x00FF0000) + le32(0x000000FF))});
    // RLE8: runs, literal pixels of odd count, a move, an early end of line.
    v.push_back({"RLE8", bmpFile(dibHeader(5, 3, 8, 1, 40, 5) + pal,
                                 std::string("\5\1\0\0\0\3\2\3\4\0\0\0\2\2\0\2\1\0\1\4\0\1", 22))});
    // Three pixels of colour 1, an end of line, three of colour 2, and then the file ends without
    // the end code 0 1. The picture is complete by then, so no report is expected.
    v.push_back({"RLE8 top down, the last code missing",
                 bmpFile(dibHeader(3, -2, 8, 1, 40, 5) + pal, std::string("\3\1\0\0\3\2", 6))});
    // A run alternates its two halves: 5 0x12 gives 1 2 1 2 1. The five literal pixels 3 4 1 2 3
    // take three bytes, and a zero fills them up to an even count before the next code.
    v.push_back({"RLE4", bmpFile(dibHeader(5, 2, 4, 2, 40, 5) + pal,
                                 std::string("\5\x12\0\0\0\5\x34\x12\x30\0\0\0\0\1", 14))});
    // After the first row and its end of line, 0 2 2 1 moves two pixels right and one row on, so
    // the next run starts at x = 2 of the third row. Skipped pixels keep the first colour.
    v.push_back({"RLE4 with a move", bmpFile(dibHeader(6, 3, 4, 2, 40, 5) + pal,
                                             std::string("\6\x11\0\0\0\2\2\1\3\x43\0\1", 12))});
    v.push_back({"RLE8, only the end: all the first colour",
                 bmpFile(dibHeader(4, 3, 8, 1, 40, 5) + pal, std::string("\0\1", 2))});

    // Files the framework misreads, against files it reads to the right picture.
    std::string p555, p565, wide;
    // The same colours are gathered twice: packed into the fields under test, and as 8-bit values
    // scaled with rounding for the 24-bit reference.
    std::vector<wxColour> row555, row565, rowWide;
    for (unsigned x = 0; x < 4; ++x) {
        // Red falls 31, 22, 13, 4 while green rises 0, 10, 20, 30, so mixed up fields can't pass.
        // All values stay inside their 5 bits and do not spill into a neighbour.
        const unsigned r = 31 - x * 9, g = x * 10, b = x * 7 + 3;
        p555 += le16(r << 10 | g << 5 | b);
        row555.push_back(wxColour(spread(r, 5), spread(g, 5), spread(b, 5)));
        // Six bits this time: 0, 21, 42, 63 covers the field from end to end.
        const unsigned g6 = x * 21;
        p565 += le16(r << 11 | g6 << 5 | b);
        row565.push_back(wxColour(spread(r, 5), spread(g6, 6), spread(b, 5)));
        // Ten-bit fields from 1023 down to 123 and 0 up to 999. Blue stays at 511, which scales to
        // 127, while its low 8 bits alone would read 255.
        const std::uint32_t r10 = 1023 - x * 300, g10 = x * 333, b10 = 511;
        wide += le32(r10 << 20 | g10 << 10 | b10);
        rowWide.push_back(wxColour((r10 * 255 + 511) / 1023, (g10 * 255 + 511) / 1023, (b10 * 255 + 511) / 1023));
    }
    v.push_back({"16-bit", bmpFile(dibHeader(4, 1, 16), p555), bmpFile(dibHeader(4, 1, 24), rows24({row555})),
                 "shifts the colours to 0..248"});
    // The header of 56 bytes holds four masks after the first 40. The last is zero, which means no
    // alpha.
    v.push_back({"16-bit 565, V3 header", bmpFile(dibHeader(4, 1, 16, 3, 56, 0, {0xF800, 0x07E0, 0x001F, 0}), p565),
                 bmpFile(dibHeader(4, 1, 24), rows24({row565})), "shifts the colours to 0..252"});
    v.push_back({"32-bit of 10-bit fields", bmpFile(dibHeader(4, 1, 32, 3, 56, 0, {0x3FF00000, 0xFFC00, 0x3FF, 0}), wide),
                 bmpFile(dibHeader(4, 1, 24), rows24({rowWide})), "keeps the fields' low 8 bits"});
    // Three masks stand between the header and the pixels, which puts the pixels at 14 + 40 + 12 =
    // 66. No mask covers the top byte, so the reference is a 24-bit picture without alpha, though
    // the pixels are those used with alpha above.
    v.push_back({"bit fields after a 40-byte header",
                 bmpFile(dibHeader(2, 2, 32, 3) + le32(0xFF0000) + le32(0xFF00) + le32(0xFF), argb),
                 bmpFile(dibHeader(2, 2, 24), rows24({{wxColour(255, 0, 0), wxColour(0, 255, 0)},
                                                      {wxColour(0, 0, 255), grey}})),
                 "reads a fourth mask and the pixels 16 bytes late"});
    // The fourth mask makes the top byte alpha, so the picture must equal the plain 32-bit file of
    // the same pixels.
    v.push_back({"alpha mask of a V5 header",
                 bmpFile(dibHeader(2, 2, 32, 3, 124, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), argb),
                 bmpFile(dibHeader(2, 2, 32), argb), "draws it opaque"});
    v.push_back({"OS/2 16-byte header", bmpFile(dibHeader(2, 2, 24, 0, 16), rows24({{red, green}, {blue, white}})),
                 bmpFile(dibHeader(2, 2, 24), rows24({{red, green}, {blue, white}})),
                 "reads it as 40 bytes: \"Unknown encoding\""});
    // The middle row consists of an end of line alone. The reference writes that row out as the
    // run 4 0, four pixels of the first colour.
    v.push_back({"RLE8, a blank row as a bare end of line",
                 bmpFile(dibHeader(4, 3, 8, 1, 40, 5) + pal, std::string("\4\1\0\0\0\0\4\3\0\0\0\1", 12)),
                 bmpFile(dibHeader(4, 3, 8, 1, 40, 5) + pal, std::string("\4\1\0\0\4\0\0\0\4\3\0\0\0\1", 14)),
                 "drops the row"});
    // Four literal pixels are announced for a row of 3. The reference holds the first three and a
    // padding byte, so the fourth has to be dropped without moving to another row.
    v.push_back({"RLE8, literal pixels past the row's end",
                 bmpFile(dibHeader(3, 2, 8, 1, 40, 5) + pal, std::string("\3\2\0\0\0\4\1\2\3\4\0\1", 12)),
                 bmpFile(dibHeader(3, 2, 8, 1, 40, 5) + pal, std::string("\3\2\0\0\0\3\1\2\3\0\0\1", 12)),
                 "writes them over the row below"});

    BmpHandler ours;
    wxBMPHandler framework;
    compareWithFramework(ours, framework, v);
}

TEST(BmpReader, IconsAndCursorsGiveTheFrameworksPicture)
{
    TempDir dir;
    std::vector<Variant> icons, cursors;
    for (const char* convert : {
             "rose: -resize 16x16! -colors 16 c16.ico",
             "rose: -resize 32x32! -colors 2 c2.ico",
             "rose: -resize 16x16! -alpha set -channel A -fx i/16 a32.ico",
             "rose: -define icon:auto-resize=16,32,48 multi.ico",
             "rose: -resize 256x256! png.ico",
         })
        icons.push_back({convert, made(convert)});

    // A picture and its mask: 1 bit a pixel, set where it is transparent.
    const std::string pal = palette({black, red, green, white});
    // Builds an icon's DIB, which has no file header. Its stated height is twice the picture's, as
    // the mask's rows follow the pixels': 5 rows are stated as 10, and 5 rows top down as -10.
    const auto icon = [&](std::int32_t w, std::int32_t h, unsigned headerSize = 40) {
        std::string pixels, mask;
        for (std::int32_t y = 0; y < (h < 0 ? -h : h); ++y) {
            std::string line, bits;
            for (std::int32_t x = 0; x < w; ++x)
                line += char((x + y) % 4);
            line.resize((line.size() + 3) / 4 * 4, '\0');
            pixels += line;
            // The transparent pixels shift with y, so swapped mask rows show. The bits of 0x0F lie
            // at x = 12 to 15, past the widths of 9 and less used here, and must have no effect.
            bits = std::string{char(0xA0 >> (y % 3)), char(0x0F)};
            bits.resize(4, '\0');
            mask += bits;
        }
        // The 12-byte header needs the 3-byte palette, filled up to 256 entries (4 + 252), because
        // it can't state how many colours it uses.
        return dibHeader(w, 2 * h, 8, 0, headerSize, 4) + (headerSize == 12 ? palette({black, red, green, white}, true)
                                                                                 + std::string(size_t{3} * 252, '\0')
                                                                           : pal) +
               pixels + mask;
    };
    icons.push_back({"icon of 8 bits", iconFile(1, {{8, 4, 1, 8, icon(8, 5)}})});
    icons.push_back({"icon top down", iconFile(1, {{8, 4, 1, 8, icon(8, -5)}})});
    // The choice: the widest first, of fewer colours later.
    icons.push_back({"the framework's choice",
                     iconFile(1, {{5, 16, 1, 8, icon(5, 3)}, {9, 2, 1, 8, icon(9, 4)}, {3, 0, 1, 8, icon(3, 2)},
                                  {5, 16, 1, 8, icon(5, 6)}})});
    // 65535 entries, the last of equals chosen.
    std::vector<IconPicture> many(65535, {4, 4, 1, 8, ""});
    // Just the last entry has data of its own; 65535 is the most that the directory's 16-bit count
    // can state.
    many.back().data = icon(4, 3);
    std::string big = iconFile(1, many);
    for (std::size_t i = 0; i + 1 < many.size(); ++i)   // all but the last to the same picture
        big.replace(6 + 16 * i + 12, 4, le32(std::uint32_t(6 + 16 * many.size())));
    icons.push_back({"65535 entries", big});
    // The values 3 and 2 in the last two fields are this cursor's hot spot, read back below
    // through cursors.front(), so this cursor has to stay first.
    cursors.push_back({"cursor", iconFile(2, {{8, 4, 3, 2, icon(8, 5)}})});
    cursors.push_back({"cursor, old header", iconFile(2, {{8, 4, 7, 1, icon(8, 5, 12)}})});

    IconHandler ico(wxBITMAP_TYPE_ICO), cur(wxBITMAP_TYPE_CUR);
    wxICOHandler frameworkIco;
    wxCURHandler frameworkCur;
    compareWithFramework(ico, frameworkIco, icons);
    compareWithFramework(cur, frameworkCur, cursors);
    // A cursor's hot spot, from its entry.
    const Decoded hot = decode(cur, cursors.front().bytes);
    EXPECT_EQ(hot.image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X), 3);
    EXPECT_EQ(hot.image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y), 2);
    // A picture chosen by its index.
    const std::string& choice = icons[icons.size() - 2].bytes;
    // The file with four pictures is found as the last but one of `icons`; pushing another icon
    // behind the 65535 entries would make this loop test the wrong file.
    for (int index : {0, 1, 2}) {
        const Decoded mine = decode(ico, choice, index), stock = decode(frameworkIco, choice, index);
        expectSame(mine.image, stock.image, "index " + std::to_string(index));
    }
}

TEST(BmpReader, AnAnimatedCursorIsSizedByTheIconItShows)
{
    TempDir dir;
    // A chunk is its name, its size and its data, with a zero byte added after an odd size. The
    // size leaves that byte out, so a reader has to round up to find the next chunk.
    const auto chunk = [&](const std::string& id, const std::string& data) {
        return id + le32(std::uint32_t(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
    };
    const std::string small = made("-size 16x16 xc:red small.cur"), large = made("-size 32x24 xc:blue large.cur");
    std::string anih = le32(36) + le32(2) + le32(2);
    // Six more fields complete the nine of 32 bits, which are the 36 bytes that the first one
    // states.
    for (int i = 0; i < 6; ++i)
        anih += le32(i == 4 ? 10 : i == 5 ? 1 : 0);
    // The sequence 1, 0 shows the second icon first. The expected size is therefore the large
    // icon's 32 x 24, and a reader that takes the first icon stored would give 16 x 16.
    const std::string file = chunk("RIFF", "ACON" + chunk("anih", anih) + chunk("seq ", le32(1) + le32(0)) +
                                               chunk("LIST", "fram" + chunk("icon", small) + chunk("icon", large)));
    AniHandler ours;
    wxANIHandler framework;
    const Decoded mine = decode(ours, file), stock = decode(framework, file);
    expectSame(mine.image, stock.image, "two icons");
    const DecodeNeed need = ours.readNeed(MemorySource(reinterpret_cast<const unsigned char*>(file.data()),
                                                       file.size()), file.size());
    EXPECT_EQ(need.width, 32u);
    EXPECT_EQ(need.height, 24u);
}

// Damaged files: one report, in the framework's words where it has some for
// the fault (then checked against its own), and no picture.
TEST(BmpReader, DamagedFilesAreReportedOnce)
{
    const std::string pal = palette({black, red});
    const std::string pixels = rows24({{red, green}, {blue, white}});
    const std::string sound = bmpFile(dibHeader(2, 2, 24), pixels);
    std::string wrongHeader = sound;
    // The DIB header's size field comes right after the 14 bytes of the file header.
    wrongHeader.replace(14, 4, le32(20));
    // The stated height of 4 means 2 rows of pixels and 2 of mask, but the data ends after the
    // pixels.
    const std::string maskless = iconFile(1, {{2, 2, 1, 8, dibHeader(2, 4, 24) + pixels}});
    // The 49-byte icon whose old header's width is negative read signed.
    const std::string signedWidth = iconFile(1, {{16, 0, 1, 1, dibHeader(-16, 32, 1, 0, 12) + std::string(15, '\0')}});
    const struct
    {
        const char* name;
        std::string bytes;
        wxBitmapType type;
        const char* report;
        // Set where the framework's own log is to contain the same text; only then is the file
        // handed to the framework at all.
        bool frameworkSaysSo;   // and reads it safely
    } cases[] = {
        {"a file header alone", "BM" + le32(14) + le32(0) + le32(54), wxBITMAP_TYPE_BMP,
         "BMP: the file ends before its picture's data.", false},
        {"a header of 20 bytes", wrongHeader, wxBITMAP_TYPE_BMP, "BMP: the picture's data is damaged.", false},
        {"no width", bmpFile(dibHeader(0, 2, 24), pixels), wxBITMAP_TYPE_BMP, "BMP: the picture has no size.", false},
        {"old header, negative width", bmpFile(dibHeader(-2, 2, 24, 0, 12), pixels), wxBITMAP_TYPE_BMP,
         "BMP: the picture has no size.", false},
        {"too wide", bmpFile(dibHeader(40000, 2, 24), pixels), wxBITMAP_TYPE_BMP,
         "DIB Header: Image width > 32767 pixels for file.", true},
        {"too tall", bmpFile(dibHeader(2, 40000, 24), pixels), wxBITMAP_TYPE_BMP,
         "DIB Header: Image height > 32767 pixels for file.", true},
        {"too tall, top down", bmpFile(dibHeader(2, -40000, 24), pixels), wxBITMAP_TYPE_BMP,
         "DIB Header: Image height > 32767 pixels for file.", false},
        {"RLE8 far larger than its codes", bmpFile(dibHeader(20000, 20000, 8, 1, 40, 2) + pal, std::string(200, '\0') + std::string("\0\1", 2)),
         wxBITMAP_TYPE_BMP, "Error in reading image DIB.", false},
        {"7 bits", bmpFile(dibHeader(2, 2, 7), pixels), wxBITMAP_TYPE_BMP, "DIB Header: Unknown bitdepth in file.", true},
        {"encoding 6", bmpFile(dibHeader(2, 2, 32, 6), pixels), wxBITMAP_TYPE_BMP,
         "DIB Header: Unknown encoding in file.", true},
        {"RLE8 of 4 bits", bmpFile(dibHeader(2, 2, 4, 1), pixels), wxBITMAP_TYPE_BMP,
         "DIB Header: Encoding doesn't match bitdepth.", true},
        {"300 colours", bmpFile(dibHeader(2, 2, 8, 0, 40, 300) + std::string(1200, '\0'), pixels), wxBITMAP_TYPE_BMP,
         "BMP: header has biClrUsed=300 when biBitCount=8.", true},
        {"a palette cut short", bmpFile(dibHeader(2, 2, 8, 0, 40, 200) + pal, ""), wxBITMAP_TYPE_BMP,
         "BMP: the file ends before its picture's data.", false},
        {"rows missing", bmpFile(dibHeader(2, 2, 24), pixels.substr(0, 9)), wxBITMAP_TYPE_BMP,
         "Error in reading image DIB.", true},
        {"RLE8 ended early", bmpFile(dibHeader(4, 3, 8, 1, 40, 2) + pal, std::string("\4\1\0\0", 4)), wxBITMAP_TYPE_BMP,
         "Error in reading image DIB.", true},
        {"an icon directory cut short", le16(0) + le16(1) + le16(2) + std::string(20, '\0'), wxBITMAP_TYPE_ICO,
         "ICO: the picture's data is damaged.", false},
        {"an icon entry past the end", iconFile(1, {{2, 2, 1, 8, ""}}), wxBITMAP_TYPE_ICO,
         "ICO: the picture's data is damaged.", false},
        {"an icon without its mask", maskless, wxBITMAP_TYPE_ICO, "ICO: Error in reading mask DIB.", true},
        {"an icon with a negative width", signedWidth, wxBITMAP_TYPE_ICO, "ICO: the picture's data is damaged.", false},
        {"an animated cursor without frames", "RIFF" + le32(4) + "ACON", wxBITMAP_TYPE_ANI,
         "ANI: the animated cursor is damaged.", false},
    };
    // 6 bytes of directory, 16 of entry, 12 of header and 15 zeros; this guards the file against a
    // change in the helpers that build it.
    EXPECT_EQ(signedWidth.size(), 49u);
    BmpHandler bmp;
    IconHandler ico(wxBITMAP_TYPE_ICO);
    AniHandler ani;
    wxBMPHandler frameworkBmp;
    wxICOHandler frameworkIco;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The casts give the branches one type, a reference to the base class, so that no handler
        // is copied.
        wxImageHandler& ours = c.type == wxBITMAP_TYPE_BMP ? static_cast<wxImageHandler&>(bmp)
                               : c.type == wxBITMAP_TYPE_ICO ? static_cast<wxImageHandler&>(ico)
                                                             : ani;
        const Decoded mine = decode(ours, c.bytes);
        EXPECT_FALSE(mine.ok);
        EXPECT_FALSE(mine.image.IsOk());
        // Stops the test here, because the lines below read the first entry; the remaining cases
        // are then not run.
        ASSERT_EQ(mine.log.size(), 1u);
        EXPECT_EQ(mine.log[0].level, wxLOG_Error);
        EXPECT_EQ(mine.log[0].text, c.report);
        if (c.frameworkSaysSo) {
            // Two handlers are enough for this choice: the animated cursor's case has
            // frameworkSaysSo false and does not get here.
            wxImageHandler& framework = c.type == wxBITMAP_TYPE_BMP ? static_cast<wxImageHandler&>(frameworkBmp)
                                                                    : frameworkIco;
            const Decoded stock = decode(framework, c.bytes);
            EXPECT_FALSE(stock.ok);
            // The text is looked for in the whole log, since the framework may report more than
            // one line for a file, where ours must give exactly one.
            bool said = false;
            for (const auto& e : stock.log)
                said = said || e.text == c.report;
            EXPECT_TRUE(said);
        }
    }
    // A picture index the file does not have: reported even when not asked.
    LogCapture log;
    wxImage image;
    // A sound icon this time: the 8 zero bytes are its mask, two rows of 4, so nothing but the
    // index can be at fault.
    const std::string one = iconFile(1, {{2, 2, 1, 8, dibHeader(2, 4, 24) + pixels + std::string(8, '\0')}});
    wxMemoryInputStream in(one.data(), one.size());
    // Not verbose, and index 3 in a file of one picture.
    EXPECT_FALSE(ico.LoadFile(&image, in, false, 3));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].text, "ICO: Invalid icon index.");
}

// A picture larger than the framework's picture can hold is left for lack
// of memory, never reported as damaged; the memory check is told its size
// from the same header.
TEST(BmpReader, APictureTooLargeForTheFrameworkIsLeftForMemory)
{
    TempDir dir;
    const std::string pal = palette({grey});
    // Runs of 255 pixels: as many codes as such a picture takes at least.
    std::string runs;
    for (int i = 0; i < 31000; ++i)
        runs += std::string("\xFF\0", 2);
    // 32767 * 30000 pixels at 3 bytes are 2949030000 bytes, above the 2147483647 an int can hold.
    // The negative height means top down, and readNeed() must still give it as 30000.
    const std::string huge = bmpFile(dibHeader(32767, -30000, 8, 1, 40, 1) + pal, runs + std::string("\0\1", 2));
    BmpHandler ours;
    wxImage image;
    wxMemoryInputStream in(huge.data(), huge.size());
    // The lack of room leaves the handler as an exception, not as a false result with a report, so
    // that the caller can tell it from damage.
    EXPECT_THROW(ours.LoadFile(&image, in, true, -1), std::bad_alloc);
    const DecodeNeed need =
        ours.readNeed(MemorySource(reinterpret_cast<const unsigned char*>(huge.data()), huge.size()), huge.size());
    EXPECT_EQ(need.width, 32767u);
    EXPECT_EQ(need.height, 30000u);
    // The suffix makes the product 64 bits wide; as ints it would overflow.
    EXPECT_GE(need.bytes, 3ull * 32767 * 30000);
    // Just inside the framework's limit of an int's bytes, the size it gives.
    EXPECT_TRUE(dibFitsImage(715827882, 1));
    // One pixel makes the difference: 715827882 * 3 is 2147483646 and fits, 715827883 * 3 is
    // 2147483649 and does not. Likewise 32768 * 21845 * 3 is 2147450880, and one more row passes
    // the limit.
    EXPECT_FALSE(dibFitsImage(715827883, 1));
    EXPECT_TRUE(dibFitsImage(32768, 21845));
    EXPECT_FALSE(dibFitsImage(32768, 21846));

    // The same bytes once more through loadPicture(), which has to answer noMemory and log
    // nothing.
    dir.write("huge.bmp", huge);
    LogCapture log;
    wxImage loaded;
    EXPECT_EQ(loadPicture(loaded, "huge.bmp"), PictureLoad::noMemory);
    EXPECT_TRUE(log.entries.empty()) << log.dump();
}

// An icon whose chosen entry lies past the file's end beside a large RLE
// entry: the memory check is told the size of the entry that is decoded.
TEST(BmpReader, AnIconIsSizedByTheEntryDecoded)
{
    const std::string pal = palette({grey, red});
    // A mask row takes one bit a pixel, rounded up to 32 bits: 631 / 32 is 19 groups of 4 bytes,
    // 76 a row, for 400 rows.
    std::string mask(size_t{600 + 31} / 32 * 4 * 400, '\0');
    // The stated height of 800 covers 400 rows of picture and 400 of mask. The codes are just the
    // end of the picture, so a few bytes stand for 600 x 400 pixels of the first colour, and the
    // size can't be guessed from the data's length.
    const std::string rle = dibHeader(600, 800, 8, 1, 40, 2) + pal + std::string("\0\1", 2) + mask;
    std::string file = iconFile(1, {{0, 0, 1, 8, rle}, {200, 0, 1, 8, ""}});
    // 6 bytes of directory, the first entry's 16, then 12 into the second entry, where its offset
    // field lies.
    file.replace(6 + 16 + 12, 4, le32(0x7FFFFFF0));   // the second entry past the end
    IconHandler ours(wxBITMAP_TYPE_ICO);
    const DecodeNeed need =
        ours.readNeed(MemorySource(reinterpret_cast<const unsigned char*>(file.data()), file.size()), file.size());
    EXPECT_EQ(need.width, 600u);
    EXPECT_EQ(need.height, 400u);
    // Decoded as well, to show that the picture really loaded is the one whose size the memory
    // check was told.
    const Decoded mine = decode(ours, file);
    ASSERT_TRUE(mine.image.IsOk());
    EXPECT_EQ(mine.image.GetSize(), wxSize(600, 400));
    // Four bytes a pixel are asked for here, 960000 for this picture, on top of the file's own
    // bytes.
    EXPECT_GE(need.bytes, file.size() + 4ull * 600 * 400);
}

}
