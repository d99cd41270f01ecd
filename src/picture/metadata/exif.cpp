/*
 * Finds the date a photo was taken and its orientation in Exif data held in memory. For a JPEG, a
 * walk over the segments first locates the TIFF structure; a bare TIFF goes straight to the
 * reader. The reader takes the byte order from the header, then looks up entries by tag: the
 * orientation in the first directory, the date in a second one that the first points to. Offsets
 * count from the first byte of the TIFF structure, so the reader must be given that alone. A
 * failure at any step ends as an empty string or 0.
 */
#include "picture/metadata/exif.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// A TIFF structure (the body of an Exif segment) with its byte order.
class Tiff
{
public:
    Tiff(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    // Must succeed before any other read, as it sets the byte order that u16 and u32 follow. The
    // number 42 is read in that order too, so a wrong order mark fails here: 2A 00 is 42 only in
    // little-endian.
    bool readHeader(std::uint32_t& firstIfd)
    {
        if (size_ < 8)
            return false;
        if (data_[0] == 'I' && data_[1] == 'I')
            little_ = true;
        else if (data_[0] == 'M' && data_[1] == 'M')
            little_ = false;
        else
            return false;
        std::uint16_t magic = 0;
        return u16(2, magic) && magic == 42 && u32(4, firstIfd);
    }

    bool u16(std::size_t at, std::uint16_t& value) const
    {
        // The offset may come from the file, so nothing is added to it that could wrap. With size_
        // 10, at 8 passes and at 9 leaves one byte and fails; the first test keeps size_ - at from
        // wrapping.
        if (at > size_ || size_ - at < 2)
            return false;
        const unsigned char* p = data_ + at;
        value = static_cast<std::uint16_t>(little_ ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
        return true;
    }

    bool u32(std::size_t at, std::uint32_t& value) const
    {
        if (at > size_ || size_ - at < 4)
            return false;
        const unsigned char* p = data_ + at;
        value = little_ ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                              std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24
                        : std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                              std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
        return true;
    }

    // The offset of the 12-byte entry for `tag` in the directory at `ifd`.
    bool findEntry(std::size_t ifd, std::uint16_t tag, std::size_t& entry) const
    {
        std::uint16_t count = 0;
        if (!u16(ifd, count))
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            // The entries follow the two-byte count: with ifd 8, the entry for i = 2 starts at 8 +
            // 2 + 24 = 34.
            const std::size_t at = ifd + 2 + 12 * i;
            std::uint16_t entryTag = 0;
            // The whole entry must fit, so a directory cut short ends the search even if its count
            // promises more.
            if (!u16(at, entryTag) || size_ - at < 12)
                return false;
            if (entryTag == tag) {
                entry = at;
                return true;
            }
        }
        return false;
    }

    // The bytes of an ASCII entry, up to its first NUL.
    bool ascii(std::size_t entry, std::string& text) const
    {
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        if (!u16(entry + 2, type) || type != 2 || !u32(entry + 4, count))
            return false;
        // Values of up to four bytes are stored in the entry itself.
        std::size_t offset = entry + 8;
        if (count > 4) {
            std::uint32_t pointed = 0;
            if (!u32(entry + 8, pointed))
                return false;
            offset = pointed;
        }
        if (offset > size_ || count > size_ - offset)
            return false;
        const char* start = reinterpret_cast<const char*>(data_ + offset);
        // The count normally includes the closing NUL, which is dropped here; without one, all
        // count bytes are kept.
        const void* nul = std::memchr(start, '\0', count);
        text.assign(start, nul ? static_cast<const char*>(nul) : start + count);
        return true;
    }

    // A SHORT entry's value, stored in the entry itself.
    bool shortValue(std::size_t entry, std::uint16_t& value) const
    {
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        // A SHORT sits in the first two of the four value bytes in either byte order. Further
        // values are ignored.
        return u16(entry + 2, type) && type == 3 && u32(entry + 4, count) && count >= 1 &&
               u16(entry + 8, value);
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    bool little_ = true;
};

const std::uint16_t exifIfdPointerTag = 0x8769;
const std::uint16_t orientationTag = 0x0112;
const std::uint16_t dateTimeOriginalTag = 0x9003;

std::string dateFromTiff(const unsigned char* data, std::size_t size)
{
    Tiff tiff(data, size);
    std::uint32_t ifd0 = 0, exifIfd = 0;
    std::size_t entry = 0;
    std::string value;
    // Each step needs the result of the one before, and entry is reused: first for the directory
    // pointer, then for the date.
    if (!tiff.readHeader(ifd0) || !tiff.findEntry(ifd0, exifIfdPointerTag, entry) ||
        !tiff.u32(entry + 8, exifIfd) || !tiff.findEntry(exifIfd, dateTimeOriginalTag, entry) ||
        !tiff.ascii(entry, value))
        return {};
    return value;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "YYYY:MM:DD HH:MM:SS" becomes "YYYY-MM-DD HH:MM:SS"; Exif writes an
// unknown date as blanks (or zeros) in that pattern.
std::string formatDate(std::string value)
{
    // Padding goes first, so that a date followed by blanks still has the 19 characters of the
    // pattern.
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    if (value.find_first_not_of(" :") == std::string::npos)
        return {};
    static const char pattern[] = "dddd:dd:dd dd:dd:dd";
    bool standard = value.size() == sizeof pattern - 1;
    for (std::size_t i = 0; standard && i < value.size(); ++i)
        standard = pattern[i] == 'd' ? isDigit(value[i]) : value[i] == pattern[i];
    if (standard) {
        if (value.find_first_not_of("0: ") == std::string::npos)
            return {};
        value[4] = value[7] = '-';
        return value;
    }
    // Bytes above 0x7e fail whether char is signed or not: as negative values they fall below
    // 0x20.
    const bool printable = std::all_of(value.begin(), value.end(),
                                       [](char c) { return c >= 0x20 && c <= 0x7e; });
    return printable ? value : std::string();
}

}  // namespace

namespace {

// The body of a JPEG's Exif segment after "Exif\0\0": the TIFF structure.
bool findExifTiff(const unsigned char* data, std::size_t size, const unsigned char*& tiff,
                  std::size_t& tiffSize)
{
    if (size < 4 || data[0] != 0xff || data[1] != 0xd8)
        return false;
    // The metadata segments come between the start of the image and the
    // start of the compressed scan.
    std::size_t at = 2;
    // at never passes size, since each step is checked against what is left, so the subtraction
    // cannot wrap.
    while (size - at >= 4) {
        if (data[at] != 0xff)
            return false;
        const unsigned marker = data[at + 1];
        if (marker == 0xff) {   // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda)   // end of image, start of scan
            return false;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {   // no length
            at += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker's: 00 10 is 16, so the body has
        // 14 bytes and the next marker is 18 bytes on.
        const std::size_t length = std::size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || length > size - at - 2)
            return false;
        const unsigned char* body = data + at + 4;
        const std::size_t bodySize = length - 2;
        // Other data, such as XMP, also comes in APP1 segments; those lack this prefix and are
        // stepped over.
        if (marker == 0xe1 && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0) {
            tiff = body + 6;
            tiffSize = bodySize - 6;
            return true;
        }
        at += 2 + length;
    }
    return false;
}

}  // namespace

std::string exifDateTimeOriginal(const unsigned char* data, std::size_t size)
{
    const unsigned char* tiff = nullptr;
    std::size_t tiffSize = 0;
    if (!findExifTiff(data, size, tiff, tiffSize))
        return {};
    return formatDate(dateFromTiff(tiff, tiffSize));
}

std::string tiffDateTimeOriginal(const unsigned char* data, std::size_t size)
{
    return formatDate(dateFromTiff(data, size));
}

int exifOrientation(const unsigned char* data, std::size_t size)
{
    const unsigned char* tiff = nullptr;
    std::size_t tiffSize = 0;
    if (!findExifTiff(data, size, tiff, tiffSize))
        return 0;
    return tiffOrientation(tiff, tiffSize);
}

int tiffOrientation(const unsigned char* data, std::size_t size)
{
    Tiff tiff(data, size);
    std::uint32_t ifd0 = 0;
    std::size_t entry = 0;
    std::uint16_t value = 0;
    if (!tiff.readHeader(ifd0) || !tiff.findEntry(ifd0, orientationTag, entry) ||
        !tiff.shortValue(entry, value) || value < 1 || value > 8)
        return 0;
    return value;
}
