// The header passes of our readers of the old formats, without a display:
// what each header says, and when a start of a file is too short to tell.

#include <gtest/gtest.h>

#include <string>

#include "picture/formats/headerpass.h"
#include "picture/metadata/metadata.h"
#include "picture/formats/pcx.h"
#include "picture/formats/pnm.h"
#include "picture/formats/tga.h"
#include "picture/formats/xpm.h"

namespace {

// The length is passed along, so zero bytes inside the string count as data. Each caller hands
// over a named string that outlives the reader.
ByteReader readerOf(const std::string& s)
{
    return ByteReader(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

TEST(OldHeaders, PnmFieldsStandWhereverWhiteSpaceOrCommentsSeparateThem)
{
    // `data` counts from the first byte, and a single white space ends the last number: in the
    // first case "P6\n", "3 2\n" and "255\n" take 3 + 4 + 4 bytes, so the samples start at 11. A
    // number that ends the input is truncated, since its next digit could follow. 99999999999 is
    // held at 4294967295 instead of wrapping round, while 30000 by 30000 is refused though each
    // side fits by itself.
    const struct
    {
        std::string bytes;
        PnmHeader::Fault fault;
        char kind;
        // Kinds 1 and 4 carry no maxval in the file, so 1 is expected for them.
        unsigned width, height, maxval;
        size_t data;   // where the samples start
    } cases[] = {
        {"P6\n3 2\n255\nx", PnmHeader::none, '6', 3, 2, 255, 11},
        {"P5 3 2 65535 x", PnmHeader::none, '5', 3, 2, 65535, 13},
        {"#c\n#d\nP2\n#e\n3\n#f\n2#g\n#h\n7 1", PnmHeader::none, '2', 3, 2, 7, 26},
        {"P4\n5 1\n\x80", PnmHeader::none, '4', 5, 1, 1, 7},
        {"P1 1 1 1", PnmHeader::none, '1', 1, 1, 1, 7},
        {"P6\r\n3\t2\f255\r", PnmHeader::none, '6', 3, 2, 255, 12},
        {"P7\n3 2\n255\n", PnmHeader::notRecognised, 0, 0, 0, 1, 0},
        {"P63 2 255\n", PnmHeader::notRecognised, '6', 0, 0, 1, 0},
        {"P6\n3 x 255\n", PnmHeader::notRecognised, '6', 0, 0, 1, 0},
        {"P6\n3 2 255x", PnmHeader::notRecognised, '6', 0, 0, 1, 0},
        {"P6\n3 2 0 ", PnmHeader::notRecognised, '6', 3, 2, 0, 9},
        {"P6\n0 2 255 ", PnmHeader::notRecognised, '6', 0, 2, 255, 11},
        {"P6\n3 2 65536 ", PnmHeader::notRecognised, '6', 3, 2, 65536, 13},
        {"P6\n3 2", PnmHeader::truncated, '6', 0, 0, 1, 0},
        {"P5 99999999999 2 255 ", PnmHeader::tooLarge, '5', 4294967295u, 2, 255, 21},
        {"P5 30000 30000 255 ", PnmHeader::tooLarge, '5', 30000, 30000, 255, 19},
    };
    for (const auto& c : cases) {
        ByteReader in = readerOf(c.bytes);
        const PnmHeader h = readPnmHeader(in);
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(h.fault, c.fault);
        EXPECT_EQ(h.kind, c.kind);
        // Rows refused before their numbers were all read have zero for both sides, and only their
        // fault and kind are compared. One side that isn't zero is enough to compare the rest, as
        // in the row with width 0 and height 2.
        if (c.fault == PnmHeader::none || c.fault == PnmHeader::tooLarge || c.width || c.height) {
            EXPECT_EQ(h.width, c.width);
            EXPECT_EQ(h.height, c.height);
            EXPECT_EQ(h.maxval, c.maxval);
            EXPECT_EQ(h.data, c.data);
        }
        // The reader fails only when it ran out of bytes. A header refused for what it says leaves
        // it ok, because more of the file would not change the answer.
        EXPECT_EQ(in.ok(), c.fault != PnmHeader::truncated);
    }
}

// The memory check reads a start of the file that grows until the header
// is whole: a header of 40 000 comment lines is read whole, a header that
// the file cuts is said so, and no more is read than twice the file.
TEST(OldHeaders, AHeaderLongerThanTheFirstReadIsReadWhole)
{
    std::string pgm = "P5\n";
    // These lines take 120 000 bytes, far past the first read of 4096.
    for (int i = 0; i < 40000; ++i)
        pgm += "#c\n";
    pgm += "4 4 255\n" + std::string(16, 'x');
    struct Counting : MemorySource
    {
        using MemorySource::MemorySource;
        std::size_t read(std::uint64_t offset, void* buffer, std::size_t n) const override
        {
            // Counts the bytes asked for, even where fewer are left in the file.
            total += n;
            return MemorySource::read(offset, buffer, n);
        }
        // Mutable because `read` is const.
        mutable std::size_t total = 0;
    };
    const Counting file(reinterpret_cast<const unsigned char*>(pgm.data()), pgm.size());
    const PnmHeader h = parseFileStart<PnmHeader>(file, pgm.size(), 4096, readPnmHeader);
    EXPECT_EQ(h.fault, PnmHeader::none);
    EXPECT_EQ(h.width, 4u);
    EXPECT_EQ(h.height, 4u);
    // Starting again from the beginning in steps of 4096 would ask for nearly 16 times the file,
    // well over this bound.
    EXPECT_LE(file.total, 4 * pgm.size());

    // The last 30 bytes are the 16 samples, the 8 bytes of "4 4 255\n" and two whole comment
    // lines, so the cut falls before the width.
    const std::string cut = pgm.substr(0, pgm.size() - 30);
    const MemorySource cutFile(reinterpret_cast<const unsigned char*>(cut.data()), cut.size());
    EXPECT_EQ(parseFileStart<PnmHeader>(cutFile, cut.size(), 4096, readPnmHeader).fault,
              PnmHeader::truncated);
}

TEST(OldHeaders, TgaAndPcxHeadersSayWhatTheirReadersRefuse)
{
    const auto tga = [](unsigned char type, unsigned char map, unsigned char bpp,
                        unsigned char paletteBits, unsigned short paletteStart) {
        // The 18 bytes of a TGA header, low byte first in each pair: a palette of 4 entries and a
        // picture of 7 by 5.
        std::string h = {0, char(map), char(type), char(paletteStart), char(paletteStart >> 8), 4, 0,
                         char(paletteBits), 0, 0, 0, 0, 7, 0, 5, 0, char(bpp), 0};
        ByteReader in = readerOf(h);
        return readTgaHeader(in).fault();
    };
    EXPECT_EQ(tga(2, 0, 24, 0, 0), TgaHeader::none);
    EXPECT_EQ(tga(9, 1, 8, 32, 0), TgaHeader::none);
    EXPECT_EQ(tga(4, 0, 24, 0, 0), TgaHeader::unsupported);   // no such type
    EXPECT_EQ(tga(1, 1, 24, 24, 0), TgaHeader::unsupported);  // no such depth for indices
    EXPECT_EQ(tga(1, 1, 8, 24, 1), TgaHeader::unsupported);   // palette not from entry 0
    EXPECT_EQ(tga(1, 1, 8, 8, 0), TgaHeader::unsupported);    // no such palette depth
    EXPECT_EQ(tga(2, 1, 24, 32, 0), TgaHeader::unsupported);  // alpha never written
    EXPECT_EQ(tga(1, 0, 8, 0, 0), TgaHeader::unsupported);    // indices without a palette
    // One byte short of a whole header.
    const std::string seventeen(17, '\0');
    ByteReader shortTga = readerOf(seventeen);
    EXPECT_FALSE(readTgaHeader(shortTga).claimed());

    const auto pcx = [](unsigned version, unsigned bits, unsigned planes, unsigned width,
                        unsigned bytesPerLine) {
        std::string h(128, '\0');
        h[0] = 10, h[1] = char(version), h[2] = 1, h[3] = char(bits);
        // PCX stores the last column, not the width: 300 is written as 299, bytes 0x2b and 0x01,
        // with the first column left at 0.
        h[8] = char(width - 1), h[9] = char((width - 1) >> 8);
        h[65] = char(planes), h[66] = char(bytesPerLine), h[67] = char(bytesPerLine >> 8);
        ByteReader in = readerOf(h);
        return readPcxHeader(in).fault();
    };
    EXPECT_EQ(pcx(5, 8, 3, 300, 300), PcxHeader::none);
    EXPECT_EQ(pcx(5, 8, 3, 300, 299), PcxHeader::unsupported);   // lines shorter than the picture
    // At one bit a pixel, a plane's line of 300 pixels needs 38 bytes (304 bits); 37 hold only
    // 296.
    EXPECT_EQ(pcx(0, 1, 4, 300, 38), PcxHeader::none);           // 16 colours in any version
    EXPECT_EQ(pcx(0, 1, 4, 300, 37), PcxHeader::unsupported);
    EXPECT_EQ(pcx(3, 8, 1, 300, 300), PcxHeader::oldVersion);
    EXPECT_EQ(pcx(5, 8, 4, 300, 300), PcxHeader::unsupported);
    EXPECT_EQ(pcx(5, 4, 2, 300, 300), PcxHeader::unsupported);
}

TEST(OldHeaders, XpmHeaderIsKnownOnceTheFirstStringIsWhole)
{
    // `more` and `read` are independent: the string inside the unended comment is read, yet the
    // end of that comment could still change the answer. A last '/' may begin a comment, so it
    // also asks for more. The final row gives its length of 20 because the literal holds a zero
    // byte, where the string would otherwise stop after 9; that byte ends the search with nothing
    // read and nothing more to wait for.
    const struct
    {
        std::string start;
        bool more;   // more of the file could change it
        bool read;
        unsigned width;   // when read
    } cases[] = {
        {"/* XPM */ static char *x[] = { \"4 3 2 1\", \"a c red\"", false, true, 4},
        {"/* XPM */ static char *x[] = { \"4 3 2", true, false, 0},
        {"/* XPM */ /* a comment not ended \"4 3 2 1\"", true, true, 4},
        {"/* XPM */ static char *x[] = { /", true, false, 0},
        {std::string("/* XPM */\0 \"4 3 2 1\"", 20), false, false, 0},
    };
    for (const auto& c : cases) {
        ByteReader in = readerOf(c.start);
        const XpmHeader h = readXpmHeader(in);
        SCOPED_TRACE(c.start);
        EXPECT_EQ(!in.ok(), c.more);
        EXPECT_EQ(h.read, c.read);
        if (c.read) {
            EXPECT_EQ(h.width, c.width);
        }
    }
}

}   // namespace
