#ifndef PHOTOVIEWER_PICTURE_BYTEREADER_H
#define PHOTOVIEWER_PICTURE_BYTEREADER_H

#include <cstddef>
#include <cstdint>
#include <vector>

class wxInputStream;

// The one way our readers look at a picture's bytes: a cursor over bytes
// held in memory whose every read is checked against their end. A read
// that does not fit gives zeros and leaves the reader failed for good, so
// a parser can read a whole header and check ok() once before using any
// of it; nothing is ever read outside the bytes.
class ByteReader
{
public:
    ByteReader(const unsigned char* data, std::size_t size) : data(data), length(size) {}

    std::size_t size() const { return length; }
    std::size_t pos() const { return at; }
    std::size_t remaining() const { return length - at; }
    bool ok() const { return good; }
    bool atEnd() const { return at == length; }

    // Moves to `offset`; past the end it fails.
    bool seek(std::uint64_t offset)
    {
        if (offset > length)
            return fail();
        at = std::size_t(offset);
        return good;
    }
    bool skip(std::uint64_t n) { return n > remaining() ? fail() : (at += std::size_t(n), good); }

    std::uint8_t u8() { return remaining() >= 1 ? data[at++] : (fail(), 0); }
    // The next byte without moving, or -1 at the end.
    int peek() const { return at < length ? data[at] : -1; }
    std::uint16_t le16()
    {
        const unsigned char* b = take(2);
        return b ? std::uint16_t(b[0] | b[1] << 8) : 0;
    }
    std::uint32_t le32()
    {
        const unsigned char* b = take(4);
        return b ? std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                       std::uint32_t(b[3]) << 24
                 : 0;
    }
    std::uint16_t be16()
    {
        const unsigned char* b = take(2);
        return b ? std::uint16_t(b[0] << 8 | b[1]) : 0;
    }
    std::uint32_t be32()
    {
        const unsigned char* b = take(4);
        return b ? std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
                       std::uint32_t(b[2]) << 8 | std::uint32_t(b[3])
                 : 0;
    }

    // The next `n` bytes, moving past them; nullptr (and failed) when fewer remain.
    const unsigned char* take(std::uint64_t n)
    {
        if (n > remaining()) {
            fail();
            return nullptr;
        }
        const unsigned char* p = data + at;
        at += std::size_t(n);
        return p;
    }

    // A reader of its own over `n` bytes from `offset`: failed, and empty,
    // when they do not lie inside these bytes.
    ByteReader part(std::uint64_t offset, std::uint64_t n) const
    {
        if (offset > length || n > length - offset) {
            ByteReader none(data, 0);
            none.good = false;
            return none;
        }
        return ByteReader(data + offset, std::size_t(n));
    }

private:
    bool fail()
    {
        good = false;
        at = length;
        return false;
    }

    const unsigned char* data;
    std::size_t length;
    std::size_t at = 0;
    bool good = true;
};

// Reads `stream` from where it stands to its end into `bytes`; false when
// the stream fails or holds more than `limit` bytes.
bool readWholeStream(wxInputStream& stream, std::vector<unsigned char>& bytes, std::uint64_t limit);

#endif
