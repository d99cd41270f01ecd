/*
 * Reads the six PNM kinds, P1 to P3 with samples as text and P4 to P6 with binary ones, into 8-bit
 * RGB. readPnmHeader parses the text header and notes where the samples start; decodePnm seeks
 * there, holds the file's length against the least the samples can take, makes the picture and has
 * decodePlain or decodeRaw fill it. The parsing helpers deliberately read once past the end when
 * the bytes run out, which leaves the reader failed: that is how a header cut short is told from a
 * malformed one.
 */
#include "picture/formats/pnm.h"

#include <vector>

#include <wx/imagpnm.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "picture/formats/headerpass.h"

namespace {

// The negative value peek() gives at the end of the bytes is neither a space nor a digit, so loops
// on these two tests stop there.
bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Past a comment: to the end of its line, the line break included.
void skipLine(ByteReader& in)
{
    for (;;) {
        const int c = in.peek();
        if (c < 0) {
            in.u8();   // ends inside the comment: failed
            return;
        }
        in.u8();
        // A lone \r ends the line too. Within skipSeparators, the \n of a \r\n is then passed over
        // as white space.
        if (c == '\n' || c == '\r')
            return;
    }
}

// Past white space and comments; whether there were any.
bool skipSeparators(ByteReader& in)
{
    // A comment counts as a separator: readPnmHeader takes "P5#note", a line break and "12 8", but
    // refuses "P512 8", where nothing parts the kind from the width.
    bool any = false;
    for (;;) {
        const int c = in.peek();
        if (isSpace(c)) {
            in.u8();
        } else if (c == '#') {
            skipLine(in);
        } else {
            if (c < 0)
                in.u8();   // ends here: failed
            return any;
        }
        any = true;
    }
}

// A decimal number, saturated above what any field may hold; false when
// none stands here.
bool readNumber(ByteReader& in, std::uint64_t& value)
{
    // value is left as it was when no digit stands here; decodePlain counts on that for its 0.
    if (!isDigit(in.peek()))
        return false;
    value = 0;
    while (isDigit(in.peek())) {
        // Capped at 2^32 after each digit, so that no length of number overflows: the next step
        // makes at most 10 * 2^32 + 9.
        value = std::min<std::uint64_t>(value * 10 + std::uint64_t(in.u8() - '0'), UINT32_MAX + 1ull);
    }
    // The result is still true. A plain file's last sample may thus end the file with no line
    // break, since decodePlain tests in.ok() only before a sample, while in a header the next step
    // finds the reader failed and reports truncation.
    if (in.peek() < 0)
        in.u8();   // the number may go on past these bytes
    return true;
}

wxString faultText(PnmHeader::Fault fault)
{
    switch (fault) {
    case PnmHeader::truncated:
        return _("PNM: File seems truncated.");
    case PnmHeader::tooLarge:
        return _("PNM: Couldn't allocate memory.");
    default:
        return _("PNM: File format is not recognized.");
    }
}

// Sample values scaled to 0..255 as the framework scales them, 255 v / maxval
// rounded down; values above maxval taken for maxval.
std::vector<unsigned char> scaleTable(std::uint32_t maxval)
{
    // One entry for each value from 0 to maxval: with a maxval of 15, 7 becomes 255 * 7 / 15 =
    // 119. readPnmHeader holds maxval to 1 to 65535, so the division has no zero and the product
    // fits 32 bits.
    std::vector<unsigned char> table(std::size_t(maxval) + 1);
    for (std::uint32_t v = 0; v <= maxval; ++v)
        table[v] = static_cast<unsigned char>(255u * v / maxval);
    return table;
}

// Rows are taken without a check, because decodePnm has already compared the file with
// leastFileSize(), which for these kinds is exactly what is read here. A change to the one needs
// the same change in the other.
PnmHeader::Fault decodeRaw(const PnmHeader& h, ByteReader& in, unsigned char* out)
{
    const std::size_t w = h.width, rows = h.height;
    if (h.kind == '4') {
        // Each row starts on a new byte: 10 pixels take 2 bytes, and the last 6 bits are ignored.
        const std::size_t line = (w + 7) / 8;
        for (std::size_t y = 0; y < rows; ++y) {
            const unsigned char* row = in.take(line);
            for (std::size_t x = 0; x < w; ++x) {
                // A set bit is black, and the leftmost pixel is in the top bit.
                const unsigned char v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
                *out++ = v;
                *out++ = v;
                *out++ = v;
            }
        }
        return PnmHeader::none;
    }
    const std::vector<unsigned char> scale = scaleTable(h.maxval);
    const std::size_t wide = h.maxval > 255 ? 2 : 1;
    const std::size_t ch = std::size_t(h.channels());
    for (std::size_t y = 0; y < rows; ++y) {
        const unsigned char* row = in.take(w * ch * wide);
        for (std::size_t i = 0; i < w * ch; ++i) {
            // Two-byte samples have their high byte first: 01 2C is 300.
            const std::uint32_t v = wide == 2 ? std::uint32_t(row[2 * i] << 8 | row[2 * i + 1]) : row[i];
            // Without the limit, a byte of 200 under a maxval of 100 would index past the table's
            // 101 entries.
            const unsigned char s = scale[std::min(v, h.maxval)];
            *out++ = s;
            if (ch == 1) {
                *out++ = s;
                *out++ = s;
            }
        }
    }
    return PnmHeader::none;
}

// Line breaks are mere separators here, so the text's lines need not match the picture's rows. The
// length check made beforehand is only a lower bound for text, hence the test for the end at each
// sample.
PnmHeader::Fault decodePlain(const PnmHeader& h, ByteReader& in, unsigned char* out)
{
    const std::uint64_t samples = std::uint64_t(h.width) * h.height * std::uint64_t(h.channels());
    const std::vector<unsigned char> scale = scaleTable(h.maxval);
    for (std::uint64_t i = 0; i < samples; ++i) {
        skipSeparators(in);
        if (!in.ok())
            return PnmHeader::truncated;
        unsigned char s = 0;
        if (h.kind == '1') {
            // One character is one sample, so bits need no space between them: 0110 is four
            // pixels.
            const int c = in.u8();
            if (c != '0' && c != '1')
                return PnmHeader::notRecognised;
            s = c == '1' ? 0 : 255;
        } else {
            std::uint64_t v = 0;
            // A word that is no number counts as 0, as the framework reads it.
            if (!readNumber(in, v)) {
                // Passes over the whole word, or the next sample would start inside it: "12 x7 30"
                // gives 12, 0 and 30.
                while (in.peek() >= 0 && !isSpace(in.peek()))
                    in.u8();
            }
            s = scale[std::size_t(std::min<std::uint64_t>(v, h.maxval))];
        }
        *out++ = s;
        if (h.channels() == 1) {
            *out++ = s;
            *out++ = s;
        }
    }
    return PnmHeader::none;
}

}   // namespace

// Call it only on a header without fault: samples is then at least 1, and samples * 2 - 1 does not
// wrap. That last case is a digit for each number and a separator between them, so 2 by 2 grey
// pixels as text take 7 bytes.
std::uint64_t PnmHeader::leastFileSize() const
{
    const std::uint64_t samples = std::uint64_t(width) * height * std::uint64_t(channels());
    std::uint64_t least = samples;
    if (kind == '4')
        least = (std::uint64_t(width) + 7) / 8 * height;
    else if (kind == '5' || kind == '6')
        least = samples * (maxval > 255 ? 2 : 1);
    else if (kind != '1')
        least = samples * 2 - 1;
    return data + least;
}

PnmHeader readPnmHeader(ByteReader& in)
{
    PnmHeader h;
    // Comment lines before the magic, which the framework skips too.
    while (in.peek() == '#')
        skipLine(in);
    if (in.u8() != 'P')
        return h;
    h.kind = char(in.u8());
    if (h.kind < '1' || h.kind > '6') {
        h.kind = 0;
        return h;
    }
    const bool bitmap = h.kind == '1' || h.kind == '4';
    // Bitmaps have no maxval in the file; the 1 set here carries them through the range check
    // below.
    std::uint64_t fields[3] = {0, 0, 1};
    for (int i = 0; i < (bitmap ? 2 : 3); ++i) {
        if (!skipSeparators(in) || !readNumber(in, fields[i])) {
            h.fault = in.ok() ? PnmHeader::notRecognised : PnmHeader::truncated;
            return h;
        }
    }
    // One white space character, then the samples.
    if (!isSpace(in.u8())) {
        h.fault = in.ok() ? PnmHeader::notRecognised : PnmHeader::truncated;
        return h;
    }
    // A saturated 2^32 would become 0 if simply narrowed, and a picture far too large would pass
    // for an empty one.
    h.width = std::uint32_t(std::min<std::uint64_t>(fields[0], UINT32_MAX));
    h.height = std::uint32_t(std::min<std::uint64_t>(fields[1], UINT32_MAX));
    h.maxval = std::uint32_t(std::min<std::uint64_t>(fields[2], UINT32_MAX));
    // Only one white space character has been taken, since in the binary kinds the next byte is a
    // sample even if it looks like a space.
    h.data = in.pos();
    if (h.width == 0 || h.height == 0 || h.maxval == 0 || h.maxval > 65535)
        h.fault = PnmHeader::notRecognised;
    else if (!frameworkPictureFits(h.width, h.height))
        h.fault = PnmHeader::tooLarge;
    else
        h.fault = PnmHeader::none;
    return h;
}

PnmHeader::Fault decodePnm(const PnmHeader& header, ByteReader& in, wxImage& image)
{
    if (header.fault != PnmHeader::none)
        return header.fault;
    if (!in.seek(header.data))
        return PnmHeader::truncated;
    // A file too short for its size is known before its picture is made.
    if (header.leastFileSize() > in.size())
        return PnmHeader::truncated;
    // The pixels are not cleared: the decoders write each of them, or the picture is destroyed
    // below.
    if (!image.Create(int(header.width), int(header.height), false))
        return PnmHeader::tooLarge;
    const PnmHeader::Fault fault = header.plain() ? decodePlain(header, in, image.GetData())
                                                  : decodeRaw(header, in, image.GetData());
    if (fault != PnmHeader::none)
        image.Destroy();
    return fault;
}

PnmHandler::PnmHandler()
{
    standFor(wxPNMHandler());
}

bool PnmHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int)
{
    image->Destroy();
    std::vector<unsigned char> bytes;
    // Stands as the report when the stream can't be read whole within readerFileLimit.
    PnmHeader::Fault fault = PnmHeader::truncated;
    if (readWholeStream(stream, bytes, readerFileLimit)) {
        ByteReader in(bytes.data(), bytes.size());
        const PnmHeader header = readPnmHeader(in);
        fault = decodePnm(header, in, *image);
    }
    if (fault == PnmHeader::none)
        return true;
    image->Destroy();
    if (verbose)
        wxLogError("%s", faultText(fault));
    return false;
}

bool PnmHandler::SaveFile(wxImage* image, wxOutputStream& stream, bool verbose)
{
    wxPNMHandler framework;
    return framework.SaveFile(image, stream, verbose);
}

DecodeNeed PnmHandler::readNeed(const ByteSource& file, std::uint64_t length)
{
    const PnmHeader h = parseFileStart<PnmHeader>(file, length, 4096, readPnmHeader);
    // A picture too large to make goes on, so that its size is still reported; other faults give
    // none.
    if (h.fault != PnmHeader::none && h.fault != PnmHeader::tooLarge)
        return decodeNeed(0, 0, false, 0, length);
    if (h.fault == PnmHeader::none && h.leastFileSize() > length)
        return shortFileNeed(h.width, h.height, length);
    return decodeNeed(h.width, h.height, false, 0, length);
}

bool PnmHandler::DoCanRead(wxInputStream& stream)
{
    // Comment lines, then "P" and a kind; read in pieces, however many
    // comment lines there are.
    bool inComment = false, sawP = false;
    unsigned char piece[4096];
    // inComment and sawP outlive a piece, because a comment, or the P and its kind, may be split
    // between two.
    for (;;) {
        stream.Read(piece, sizeof piece);
        const std::size_t got = stream.LastRead();
        if (got == 0)
            return false;
        for (std::size_t i = 0; i < got; ++i) {
            const unsigned char c = piece[i];
            if (inComment) {
                inComment = c != '\n' && c != '\r';
            } else if (sawP) {
                // The byte right after the P settles it, by the same range that readPnmHeader
                // accepts.
                return c >= '1' && c <= '6';
            } else if (c == '#') {
                inComment = true;
            } else if (c == 'P') {
                sawP = true;
            } else {
                return false;
            }
        }
    }
}
