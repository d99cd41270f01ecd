// Our readers of PNM, TGA, PCX and XPM against the framework's stock readers:
// the same pixels and alpha from every variant the stock readers read, the
// picture another reader (ImageMagick) sees where the stock one refuses or
// misreads the file, and from damaged files one report in the stock
// reader's words and no crash.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <wx/file.h>
#include <wx/imagpcx.h>
#include <wx/imagpnm.h>
#include <wx/imagtga.h>
#include <wx/imagxpm.h>
#include <wx/mstream.h>

#include "load/loadpicture.h"
#include "picture/finish.h"
#include "picture/metadata/metadata.h"
#include "picture/formats/pcx.h"
#include "picture/formats/pnm.h"
#include "picture/formats/tga.h"
#include "picture/formats/xpm.h"
#include "testutil.h"

namespace {

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stock reader's picture of `bytes`, finished as the viewer finishes
// every picture, so that only the readers are compared.
wxImage stockDecode(wxImageHandler& handler, const std::string& bytes, const wxString& path)
{
    wxImage image;
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxLogNull quiet;
    if (!handler.LoadFile(&image, in, false, -1))
        image.Destroy();
    wxFile file(path);
    if (image.IsOk() && file.IsOpened())
        finishPicture(image, file.fd(), handler.GetType());
    return image;
}

// ImageMagick's picture of `path`, 8 bits a sample, read back through the
// stock reader of 8-bit PPM.
wxImage otherReaderDecode(const wxString& path)
{
    const std::string command = "convert " + path.ToStdString() + " -depth 8 PPM:reference.ppm";
    if (std::system(command.c_str()) != 0)
        return wxImage();
    wxPNMHandler pnm;
    return stockDecode(pnm, fileBytes("reference.ppm"), "reference.ppm");
}

// Same size, pixels within `tolerance` a sample, and (when `withAlpha`)
// the same alpha.
void expectSame(const wxImage& ours, const wxImage& theirs, int tolerance, bool withAlpha,
                const std::string& what)
{
    ASSERT_TRUE(theirs.IsOk()) << what << ": the reference does not read it";
    ASSERT_TRUE(ours.IsOk()) << what;
    ASSERT_EQ(ours.GetSize(), theirs.GetSize()) << what;
    const size_t n = size_t(ours.GetWidth()) * size_t(ours.GetHeight());
    int worst = 0;
    for (size_t i = 0; i < 3 * n; ++i)
        worst = std::max(worst, std::abs(int(ours.GetData()[i]) - int(theirs.GetData()[i])));
    EXPECT_LE(worst, tolerance) << what << ": pixels differ";
    if (!withAlpha)
        return;
    ASSERT_EQ(ours.HasAlpha(), theirs.HasAlpha()) << what;
    if (ours.HasAlpha()) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ours.GetAlpha()), n),
                  std::string(reinterpret_cast<const char*>(theirs.GetAlpha()), n))
            << what << ": alpha differs";
    }
}

// ------------------------------------------------------------ files made here

void put16(std::string& out, unsigned v)
{
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}

// A pattern with runs of equal pixels and changes, so that run-length
// encoding gives both kinds of packet, some across lines.
unsigned patternAt(size_t i)
{
    return (i / 4) % 2 ? unsigned(i * 37 + 11) : unsigned((i / 3) * 53 + 5);
}

struct TgaCase
{
    int type;       // 1, 2, 3, 9, 10, 11
    int bpp;
    int paletteBits;
    bool topDown;
};

std::string tga(const TgaCase& c, unsigned w = 7, unsigned h = 5)
{
    const bool mapped = (c.type & 7) == 1;
    const unsigned colours = 6;
    std::string out;
    out += char(3);   // an identification field of 3 bytes
    out += char(mapped ? 1 : 0);
    out += char(c.type);
    put16(out, 0);
    put16(out, mapped ? colours : 0);
    out += char(mapped ? c.paletteBits : 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, w);
    put16(out, h);
    out += char(c.bpp);
    out += char(c.topDown ? 0x20 : 0);
    out += "id!";
    if (mapped) {
        const unsigned entry = c.paletteBits == 15 ? 2 : unsigned(c.paletteBits) / 8;
        for (unsigned i = 0; i < colours * entry; ++i)
            out += char(i * 41 + 7 + (i % entry == entry - 1 && entry == 2 ? 0x80 * (i / entry % 2) : 0));
    }
    const size_t size = size_t(c.bpp) / 8;
    std::vector<std::string> pixels;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const unsigned v = patternAt(i);
        std::string p;
        for (size_t k = 0; k < size; ++k)
            p += char(mapped && k == 0 ? v % colours : size_t(v >> k) * 29 + k);
        pixels.push_back(p);
    }
    if (c.type < 9) {
        for (const std::string& p : pixels)
            out += p;
        return out;
    }
    for (size_t i = 0; i < pixels.size();) {
        size_t n = 1;
        while (i + n < pixels.size() && pixels[i + n] == pixels[i] && n < 128)
            ++n;
        if (n > 1) {
            out += char(0x80 | (n - 1));
            out += pixels[i];
        } else {
            while (i + n < pixels.size() && pixels[i + n] != pixels[i + n - 1] && n < 128)
                ++n;
            out += char(n - 1);
            for (size_t k = 0; k < n; ++k)
                out += pixels[i + k];
        }
        i += n;
    }
    return out;
}

struct PcxCase
{
    unsigned bits, planes;
    bool rle;
};

std::string pcx(const PcxCase& c, unsigned w = 13, unsigned h = 5, unsigned version = 5,
                int bytesPerLine = -1)
{
    const unsigned bpl = bytesPerLine >= 0 ? unsigned(bytesPerLine) : (w * c.bits + 15) / 16 * 2;
    std::string out = {char(10), char(version), char(c.rle ? 1 : 0), char(c.bits)};
    put16(out, 2);
    put16(out, 3);
    put16(out, 2 + w - 1);
    put16(out, 3 + h - 1);
    put16(out, 72);
    put16(out, 72);
    for (int i = 0; i < 48; ++i)
        out += char(i * 23 + 9);
    out += char(0);
    out += char(c.planes);
    put16(out, bpl);
    put16(out, 1);
    out.resize(128, '\0');
    const unsigned levels = c.bits == 8 ? 256 : 1u << (c.bits * c.planes);
    std::string data;
    for (unsigned y = 0; y < h; ++y) {
        // Lines shorter than the picture (a damaged header) hold what fits.
        std::string line(size_t(bpl) * c.planes + size_t(w) * c.planes, '\0');
        for (unsigned x = 0; x < w; ++x) {
            const unsigned v = patternAt(size_t(y) * w + x) % levels;
            if (c.bits == 8) {
                for (unsigned p = 0; p < c.planes; ++p)
                    line[p * bpl + x] = char(c.planes == 3 ? (v * (p + 3)) & 0xff : v);
            } else if (c.bits == 1) {
                for (unsigned p = 0; p < c.planes; ++p)
                    if ((v >> p) & 1)
                        line[p * bpl + x / 8] = char(line[p * bpl + x / 8] | 0x80 >> (x % 8));
            } else {
                const unsigned bit = x * c.bits;
                line[bit / 8] = char(line[bit / 8] | v << (8 - c.bits - bit % 8));
            }
        }
        line.resize(size_t(bpl) * c.planes);
        data += line;
    }
    if (c.rle) {
        // Runs may go on from one line into the next.
        for (size_t i = 0; i < data.size();) {
            size_t n = 1;
            while (i + n < data.size() && data[i + n] == data[i] && n < 63)
                ++n;
            if (n > 1 || (data[i] & 0xc0) == 0xc0)
                out += char(0xc0 | n);
            out += data[i];
            i += n;
        }
    } else {
        out += data;
    }
    if (c.bits == 8 && c.planes == 1) {
        out += char(12);
        for (int i = 0; i < 768; ++i)
            out += char(i * 7 + 3);
    }
    return out;
}

// ------------------------------------------------------------ the tables

struct Valid
{
    std::string name;
    std::function<std::string()> make;   // the file's bytes
    wxImageHandler* stock;               // the stock reader to match; null: ImageMagick's
    int tolerance;                       // against ImageMagick's rounding
    std::function<wxImage()> reference = nullptr;   // else the picture meant, made here
};

std::function<std::string()> convert(const std::string& arguments, const std::string& out)
{
    return [=] {
        const std::string command = "convert rose: " + arguments + " " + out;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return fileBytes(out.substr(out.find(':') + 1));
    };
}

std::function<std::string()> bytes(const std::string& b)
{
    return [=] { return b; };
}

void checkValid(const std::vector<Valid>& cases)
{
    for (const Valid& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = c.make();
        std::ofstream(c.name, std::ios::binary) << data;
        wxImage ours;
        LogCapture log;
        EXPECT_EQ(loadPicture(ours, c.name), PictureLoad::decoded);
        EXPECT_TRUE(log.entries.empty()) << log.dump();
        if (c.reference)
            expectSame(ours, c.reference(), 0, false, c.name);
        else if (c.stock)
            expectSame(ours, stockDecode(*c.stock, data, c.name), 0, true, c.name);
        else
            expectSame(ours, otherReaderDecode(c.name), c.tolerance, false, c.name);
    }
}

TEST(OldFormats, ValidPnmFilesGiveTheStockPictureOrTheRightOne)
{
    TempDir dir;
    wxPNMHandler stock;
    std::string deep = "P6\n3 1\n65535\n";
    for (unsigned v : {0u, 65535u, 32768u, 1000u, 255u, 256u, 40000u, 1u, 65534u})
        deep += std::string{char(v >> 8), char(v & 0xff)};
    checkValid({
        {"raw.ppm", convert("-resize 33x17!", "raw.ppm"), &stock, 0},
        {"plain.ppm", convert("-resize 33x17! -compress none", "plain.ppm"), &stock, 0},
        {"raw.pgm", convert("-resize 33x17! -colorspace gray", "raw.pgm"), &stock, 0},
        {"plain.pgm", convert("-resize 33x17! -colorspace gray -compress none", "plain.pgm"),
         &stock, 0},
        {"fifteen.ppm", convert("-resize 13x7! -depth 4", "fifteen.ppm"), &stock, 0},
        // 16-bit samples in text the stock reader scales right.
        {"deep-plain.pgm", convert("-resize 13x7! -colorspace gray -depth 16 -compress none",
                                   "deep-plain.pgm"), &stock, 0},
        {"deep-plain.ppm", convert("-resize 13x7! -depth 16 -compress none", "deep-plain.ppm"),
         &stock, 0},
        {"comment.ppm", bytes("P6\n# made by hand\n2 1\n255\nabcdef"), &stock, 0},
        // The stock reader reads binary 16-bit samples as bytes: ImageMagick
        // rounds where the framework's scaling rounds down.
        {"deep.ppm", convert("-resize 13x7! -depth 16", "deep.ppm"), nullptr, 1},
        {"deep-hand.ppm", bytes(deep), nullptr, 1},
        {"deep.pgm", convert("-resize 13x7! -colorspace gray -depth 16", "deep.pgm"), nullptr, 1},
        // Bitmaps, which the stock reader refuses.
        {"raw.pbm", convert("-resize 13x7! -monochrome", "raw.pbm"), nullptr, 0},
        {"plain.pbm", convert("-resize 13x7! -monochrome -compress none", "plain.pbm"), nullptr, 0},
        {"packed.pbm", bytes("P1\n# no spaces\n4 2\n01101001"), nullptr, 0},
        // Comments between every field and in the samples of a plain file,
        // the size on the magic's line: the stock reader ignores the rest of
        // that line and misreads such files.
        {"everywhere.pgm", bytes("P2 # c\n3 # w\n# h\n1 # c\n255 # c\n0 # s\n128\n255\n"), nullptr,
         0},
        {"magic-line.pgm", bytes("P5 3 1 255\nabc"), nullptr, 0},
    });
}

TEST(OldFormats, ValidTgaFilesGiveTheStockPicture)
{
    TempDir dir;
    wxTGAHandler stock;
    std::vector<Valid> cases = {
        {"im.tga", convert("-resize 33x17!", "im.tga"), &stock, 0},
        {"im-rle.tga", convert("-resize 33x17! -compress RLE", "im-rle.tga"), &stock, 0},
        {"im-alpha.tga", convert("-resize 17x9! -alpha set -channel A -fx 0.5", "im-alpha.tga"),
         &stock, 0},
        {"im-grey.tga", convert("-resize 17x9! -colorspace gray", "im-grey.tga"), &stock, 0},
        {"im-palette.tga", convert("-resize 17x9! -colors 8 -type Palette", "im-palette.tga"),
         &stock, 0},
    };
    std::vector<TgaCase> kinds;
    for (int palette : {15, 16, 24, 32})
        kinds.push_back({1, 8, palette, false});
    for (int palette : {16, 32})
        kinds.push_back({1, 16, palette, false});
    for (int bpp : {16, 24, 32})
        kinds.push_back({2, bpp, 0, false});
    for (int bpp : {8, 16})
        kinds.push_back({3, bpp, 0, false});
    for (const TgaCase& k : kinds)
        for (const bool rle : {false, true})
            for (const bool top : {false, true}) {
                const TgaCase c{k.type + (rle ? 8 : 0), k.bpp, k.paletteBits, top};
                cases.push_back({"t" + std::to_string(c.type) + "-" + std::to_string(c.bpp) + "-" +
                                     std::to_string(c.paletteBits) + (top ? "-top" : "") + ".tga",
                                 bytes(tga(c)), &stock, 0});
            }
    checkValid(cases);
}

TEST(OldFormats, ValidPcxFilesGiveTheStockPictureOrTheRightOne)
{
    TempDir dir;
    wxPCXHandler stock;
    checkValid({
        {"im8.pcx", convert("-resize 33x17! -colors 200", "im8.pcx"), &stock, 0},
        {"im24.pcx", convert("-resize 33x17!", "im24.pcx"), &stock, 0},
        {"p8.pcx", bytes(pcx({8, 1, true})), &stock, 0},
        {"p8-raw.pcx", bytes(pcx({8, 1, false})), &stock, 0},
        {"p24.pcx", bytes(pcx({8, 3, true})), &stock, 0},
        {"p24-raw.pcx", bytes(pcx({8, 3, false})), &stock, 0},
        // Fewer bits a pixel, with the header's colours: the stock reader
        // refuses them.
        // A bitmap is black and white whatever its header's palette, 1
        // white (ImageMagick takes 1 for black).
        {"p1.pcx", bytes(pcx({1, 1, true})), nullptr, 0,
         [] {
             wxImage image(13, 5);
             for (int i = 0; i < 13 * 5; ++i) {
                 const unsigned char v = patternAt(size_t(i)) % 2 ? 255 : 0;
                 image.SetRGB(i % 13, i / 13, v, v, v);
             }
             return image;
         }},
        {"p4-planes.pcx", bytes(pcx({1, 4, true})), nullptr, 0},
        {"p3-planes.pcx", bytes(pcx({1, 3, false})), nullptr, 0},
        {"p4.pcx", bytes(pcx({4, 1, true})), nullptr, 0},
        {"p2.pcx", bytes(pcx({2, 1, false})), nullptr, 0},
    });
}

struct Damaged
{
    std::string name;
    std::string bytes;
    std::string report;   // the stock reader's words for it
    wxImageHandler* stock = nullptr;   // a stock reader safe on it, which must say the same
};

void checkDamaged(const std::vector<Damaged>& cases)
{
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(c.name, std::ios::binary) << c.bytes;
        wxImage ours;
        LogCapture log;
        EXPECT_EQ(loadPicture(ours, c.name), PictureLoad::failed);
        EXPECT_FALSE(ours.IsOk());
        ASSERT_EQ(log.entries.size(), 1u) << log.dump();
        EXPECT_EQ(log.entries[0].text, wxString::FromUTF8(c.report));
        if (c.stock) {
            wxImage theirs;
            wxMemoryInputStream in(c.bytes.data(), c.bytes.size());
            LogCapture stockLog;
            EXPECT_FALSE(c.stock->LoadFile(&theirs, in, true, -1));
            ASSERT_EQ(stockLog.entries.size(), 1u) << stockLog.dump();
            EXPECT_EQ(stockLog.entries[0].text, log.entries[0].text);
        }
    }
}

TEST(OldFormats, DamagedFilesGetOneReportInTheStockReadersWords)
{
    TempDir dir;
    const std::string truncated = "PNM: File seems truncated.";
    const std::string unknown = "PNM: File format is not recognized.";
    const std::string tgaUnreadable = "TGA: couldn't read image data.";
    const std::string tgaUnsupported = "TGA: image format unsupported.";
    const std::string pcxUnsupported = "PCX: image format unsupported";
    const std::string rle = tga({10, 24, 0, false});
    std::string overrun = tga({10, 24, 0, false}, 2, 1);
    overrun.replace(overrun.size() - 4, 4, std::string{char(0x82), 1, 2, 3});   // 3 pixels, 2 left
    std::string paletteStart = tga({1, 8, 24, false});
    paletteStart[3] = 1;
    std::string unmappedIndices = tga({2, 24, 0, false});
    unmappedIndices[2] = 1;
    unmappedIndices[16] = 8;
    unmappedIndices[5] = 4;
    std::string noAlphaBits = tga({2, 24, 0, false});
    noAlphaBits[1] = 1;   // a palette of 32 bits gives alpha that 24-bit pixels never write
    noAlphaBits[5] = 0;
    noAlphaBits[7] = 32;
    const std::string p24 = pcx({8, 3, true});
    std::string noMarker = pcx({8, 1, true});
    noMarker[noMarker.size() - 769] = 11;
    checkDamaged({
        {"cut.ppm", "P6\n4 4\n255\n" + std::string(47, 'x'), truncated},
        {"cut-plain.pgm", "P2\n2 2\n255\n1 2 3", truncated},
        {"header-cut.pgm", "P5\n4 4", truncated},
        {"maxval0.pgm", "P5\n1 1\n0\nx", unknown},
        {"maxval-too-large.pgm", "P5\n1 1\n65536\nxx", unknown},
        {"no-size.ppm", "P6\n0 4\n255\n", unknown},
        {"garbage-after-magic.ppm", "P6x 1 1 255\nabc", unknown},
        {"bad-bit.pbm", "P1\n2 1\n0 2\n", unknown},
        {"huge.pgm", "P5 20000 20000 255\n" + std::string(4096, 'x'), truncated},
        {"cut.tga", rle.substr(0, rle.size() / 2), tgaUnreadable},
        {"cut-raw.tga", tga({2, 24, 0, false}).substr(0, 60), tgaUnreadable},
        {"run-overrun.tga", overrun, tgaUnreadable},
        {"palette-start.tga", paletteStart, tgaUnsupported},
        {"unmapped-indices.tga", unmappedIndices, tgaUnsupported},
        {"alpha-never-written.tga", noAlphaBits, tgaUnsupported},
        {"type-5.tga", std::string{0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0} + "abc",
         tgaUnsupported},
        {"no-size.tga", std::string{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 24, 0},
         "TGA: couldn't allocate memory."},
        {"cut.pcx", p24.substr(0, p24.size() - 20), pcxUnsupported},
        {"no-palette.pcx", noMarker, pcxUnsupported},
        // Lines shorter than the picture: the stock reader reads past its
        // line buffer.
        {"short-lines.pcx", pcx({8, 3, true}, 13, 5, 5, 4), pcxUnsupported},
        {"short-lines-8.pcx", pcx({8, 1, false}, 13, 5, 5, 2), pcxUnsupported},
        {"old.pcx", pcx({8, 1, true}, 13, 5, 3), "PCX: version number too low"},
        {"four-planes.pcx", pcx({8, 4, true}), pcxUnsupported},
    });
    // Crossed corners: a width below zero.
    std::string crossed = pcx({8, 3, true});
    crossed[8] = 0;
    crossed[9] = 0;
    checkDamaged({{"crossed.pcx", crossed, "PCX: couldn't allocate memory"}});
}

std::string xpm(const std::string& strings)
{
    return "/* XPM */\nstatic const char *x[] = {\n" + strings + "};\n";
}

TEST(OldFormats, ValidXpmFilesGiveTheStockPicture)
{
    TempDir dir;
    wxXPMHandler stock;
    std::string wide = "\"40 2 300 2\",\n";
    std::string rows[2];
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int i = 0; i < 300; ++i) {
        const std::string key{letters[size_t(i) / letters.size()], letters[size_t(i) % letters.size()]};
        char colour[32];
        std::snprintf(colour, sizeof colour, "#%02X%02X%02X", i % 256, (i * 7) % 256, i / 2);
        wide += "\"" + key + " c " + colour + "\",\n";
        if (i < 80)
            rows[i / 40] += key;
    }
    wide += "\"" + rows[0] + "\",\n\"" + rows[1] + "\"\n";
    checkValid({
        {"six.xpm", convert("-resize 13x7! -colors 6", "six.xpm"), &stock, 0},
        {"two-chars.xpm", convert("-resize 13x7! -colors 80", "two-chars.xpm"), &stock, 0},
        {"transparent.xpm",
         convert("-resize 13x7! -colors 5 -fuzz 10% -transparent white", "transparent.xpm"), &stock,
         0},
        {"many.xpm", bytes(xpm(wide)), &stock, 0},
        // Names of the decoder's table in any case and spacing, grey for
        // gray, 16 bits a channel, None; comments between and around the
        // strings, and one inside a string that is not a comment.
        {"named.xpm",
         bytes(xpm("/* size */ \"4 3 8 1 \",\n\"a c Light Blue\", \"b c GREY50\",\n"
                   "\"c c #FFFF00008000\", /* c */\n\"d c None\",\n\"e c navy\",\n\"f c tomato\",\n"
                   "\"/ c white\",\n\"* c black\",\n/* pixels */\n\"abcd\",\n\"efab\",\n\"c/*d\",\n")),
         &stock, 0},
        // The colour line after None's: None takes the first colour no key
        // has, not that colour.
        {"none-first.xpm", bytes(xpm("\"2 1 2 1\",\n\"a c None\",\n\"b c #000000\",\n\"ab\"\n")),
         &stock, 0},
    });
}

TEST(OldFormats, DamagedXpmFilesGetOneReportInTheStockReadersWords)
{
    TempDir dir;
    wxXPMHandler stock;
    const std::string header = "XPM: incorrect header format!";
    checkDamaged({
        {"short-header.xpm", xpm("\"4 3 2\",\n"), header, &stock},
        {"no-pixels.xpm", xpm("\"0 3 2 1\",\n"), header, &stock},
        {"short-colour-line.xpm", xpm("\"1 1 1 1\",\n\"a c\",\n\"a\"\n"),
         "XPM: incorrect colour description in line 1", &stock},
        {"unknown-colour.xpm", xpm("\"1 1 1 1\",\n\"a c reddish\",\n\"a\"\n"),
         "XPM: malformed colour definition 'a c reddish' at line 1!", &stock},
        // Two keys on one line: the decoder takes the rest of the line for
        // the colour.
        {"two-keys.xpm", xpm("\"1 1 1 1\",\n\"a c red m white\",\n\"a\"\n"),
         "XPM: malformed colour definition 'a c red m white' at line 1!", &stock},
        {"short-row.xpm", xpm("\"3 2 1 1\",\n\"a c red\",\n\"aa\",\n\"aaa\",\n"),
         "XPM: truncated image data at line 2!", &stock},
        {"bad-pixel.xpm", xpm("\"3 2 1 1\",\n\"a c red\",\n\"aba\",\n\"aaa\",\n"),
         "XPM: Malformed pixel data!", &stock},
        // The last line keeps its line break, which the decoder then reads
        // as a pixel.
        {"last-row-short.xpm", xpm("\"3 2 1 1\",\n\"a c red\",\n\"aaa\",\n\"aa\",\n"),
         "XPM: Malformed pixel data!", &stock},
        // Where the stock decoder reads lines the file does not have, or
        // fails an assertion.
        {"no-strings.xpm", "/* XPM */\nnothing here\n", header},
        {"wide-keys.xpm", xpm("\"1 1 1 64\",\n\"" + std::string(64, 'a') + " c red\"\n"), header},
        {"no-colour-line.xpm", xpm("\"1 1 3 1\",\n\"a c red\",\n\"b c\"\n"),
         "XPM: incorrect colour description in line 2"},
        {"missing-rows.xpm", xpm("\"3 200000 1 1\",\n\"a c red\",\n\"aaa\",\n\"aaa\",\n"),
         "XPM: truncated image data at line 4!"},
    });
}

// The size the memory check is given is the size then decoded, from the
// same header pass, however long the header.
TEST(OldFormats, TheMemoryCheckSeesTheDecodersSize)
{
    const std::string comments = "P5\n" + [] {
        std::string s;
        for (int i = 0; i < 40000; ++i)
            s += "#c\n";
        return s;
    }() + "4 4 255\n" + std::string(16, 'x');
    PnmHandler pnm;
    TgaHandler tgaHandler;
    PcxHandler pcxHandler;
    XpmHandler xpmHandler;
    // A file's header made to claim `w` x `h` at `at`.
    const auto claiming = [](std::string file, size_t at, unsigned w, unsigned h) {
        std::string size;
        put16(size, w);
        put16(size, h);
        return file.replace(at, 4, size);
    };
    const std::string longComment =
        "/* XPM */ /* a comment " + std::string(100000, '*') + " */\n\"3 2 1 1\",\n\"a c red\",\n";
    const struct
    {
        SizedImageHandler* handler;
        std::string bytes;
        std::uint32_t width, height;
        bool decoded;   // else refused before any picture is made
    } cases[] = {
        {&pnm, comments, 4, 4, true},
        {&pnm, "P4\n9 2\n" + std::string(4, 'x'), 9, 2, true},
        {&tgaHandler, tga({9, 8, 32, true}), 7, 5, true},
        {&pcxHandler, pcx({1, 4, true}), 13, 5, true},
        {&xpmHandler, longComment + "\"aaa\",\n\"aaa\"\n", 3, 2, true},
        // Headers that claim more than the file holds: the check is given
        // what the decoder then takes, the file alone.
        {&pnm, "P5 20000 20000 255\n" + std::string(100, 'x'), 20000, 20000, false},
        {&tgaHandler, claiming(tga({2, 24, 0, false}), 12, 20000, 20000), 20000, 20000, false},
        {&pcxHandler, pcx({8, 3, true}, 20000, 1).substr(0, 128), 20000, 1, false},
        {&pnm, "P5\n1 1\n0\nx", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 20));
        const MemorySource source(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                  c.bytes.size());
        const DecodeNeed need = c.handler->readNeed(source, c.bytes.size());
        EXPECT_EQ(need.width, c.width);
        EXPECT_EQ(need.height, c.height);
        wxImage image;
        wxMemoryInputStream in(c.bytes.data(), c.bytes.size());
        wxLogNull quiet;
        EXPECT_EQ(c.handler->LoadFile(&image, in, false, -1), c.decoded);
        if (c.decoded) {
            EXPECT_EQ(image.GetSize(), wxSize(int(c.width), int(c.height)));
            EXPECT_GE(need.bytes, c.bytes.size() + 3ull * c.width * c.height);
        } else {
            EXPECT_GE(need.bytes, c.bytes.size());
            EXPECT_LT(need.bytes, 2 * c.bytes.size() + 1000);
        }
    }
    // A size the framework's picture cannot hold: the check is given it
    // (and refuses it as memory); the decoder makes nothing.
    const std::string beyond = "P5 99999999999 2 255\nxx";
    const MemorySource source(reinterpret_cast<const unsigned char*>(beyond.data()), beyond.size());
    EXPECT_EQ(pnm.readNeed(source, beyond.size()).height, 2u);
    EXPECT_GT(pnm.readNeed(source, beyond.size()).bytes, std::uint64_t{1} << 32);
    wxImage image;
    wxMemoryInputStream in(beyond.data(), beyond.size());
    LogCapture log;
    EXPECT_FALSE(pnm.LoadFile(&image, in, true, -1));
    EXPECT_TRUE(log.has(wxLOG_Error, "PNM: Couldn't allocate memory.")) << log.dump();
}

}   // namespace
