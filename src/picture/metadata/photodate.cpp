/*
 * Gives the date a photo was taken, with one function of the same signature for each file format.
 * JPEG and JPEG XL load bytes from the start of the file and search those; HEIF, AVIF and WebP get
 * the Exif bytes from their format's own code and share one TIFF date parser.
 */
#include "picture/metadata/photodate.h"

#include <cstddef>
#include <vector>

#include "picture/metadata/exif.h"
#include "picture/formats/avif.h"
#include "picture/formats/heif.h"
#include "picture/formats/jxl.h"
#include "picture/formats/webp.h"

namespace {

// Up to `limit` bytes from the start of the file.
std::vector<unsigned char> head(const ByteSource& file, std::size_t limit)
{
    std::vector<unsigned char> bytes(limit);
    bytes.resize(file.read(0, bytes.data(), bytes.size()));
    return bytes;
}

}  // namespace

std::string jpegPhotoDate(const ByteSource& file, std::uint64_t)
{
    // An Exif segment that lies beyond the first 256 KiB, or is cut by that limit, gives no date.
    const std::vector<unsigned char> bytes = head(file, std::size_t{256} * 1024);
    return exifDateTimeOriginal(bytes.data(), bytes.size());
}

std::string jxlPhotoDate(const ByteSource& file, std::uint64_t length)
{
    const std::vector<unsigned char> bytes = head(file, std::size_t(length));
    return jxlExifDate(bytes.data(), bytes.size());
}

std::string heifPhotoDate(const ByteSource& file, std::uint64_t length)
{
    // An empty result needs no test here: the parser refuses fewer than 8 bytes and returns an
    // empty string.
    const std::vector<unsigned char> tiff = heifExif(file, length);
    return tiffDateTimeOriginal(tiff.data(), tiff.size());
}

std::string avifPhotoDate(const ByteSource& file, std::uint64_t length)
{
    const std::vector<unsigned char> tiff = avifExif(file, length);
    return tiffDateTimeOriginal(tiff.data(), tiff.size());
}

std::string webpPhotoDate(const ByteSource& file, std::uint64_t length)
{
    const std::vector<unsigned char> tiff = webpExif(file, length);
    return tiffDateTimeOriginal(tiff.data(), tiff.size());
}
