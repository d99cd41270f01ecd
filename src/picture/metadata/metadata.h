#ifndef PHOTOVIEWER_PICTURE_METADATA_H
#define PHOTOVIEWER_PICTURE_METADATA_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Random access to the bytes of a picture file, or of memory standing for one.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Copies up to `size` bytes from `offset` into `buffer`; returns how many
    // there were (fewer at the end, 0 past it or on a failed read).
    virtual std::size_t read(std::uint64_t offset, void* buffer, std::size_t size) const = 0;
};

class MemorySource : public ByteSource
{
public:
    MemorySource(const unsigned char* data, std::size_t size) : data(data), size(size) {}
    std::size_t read(std::uint64_t offset, void* buffer, std::size_t n) const override;

private:
    const unsigned char* data;
    std::size_t size;
};

// An open file descriptor, read with pread (its position never moves).
class FileSource : public ByteSource
{
public:
    explicit FileSource(int fd) : fd(fd) {}
    std::size_t read(std::uint64_t offset, void* buffer, std::size_t n) const override;

private:
    int fd;
};

// What a picture file says about how its pixels are to be shown. Every
// field keeps its empty value when the file says nothing or says it in a
// malformed way.
struct PictureMetadata
{
    int orientation = 0;              // Exif Orientation 1..8
    std::vector<unsigned char> icc;   // the embedded colour profile, whole
    bool srgb = false;                // PNG's sRGB chunk
    double gamma = 0;                 // PNG's gAMA: the encoding exponent
    bool hasChromaticities = false;   // PNG's cHRM
    // x, y of PNG's cHRM
    double white[2] = {};
    double red[2] = {};
    double green[2] = {};
    double blue[2] = {};
};

// The largest colour profile read (a profile of 255 full JPEG segments).
constexpr std::size_t maxProfileSize = std::size_t{16} << 20;

// The Exif orientation and the ICC profile (APP2 "ICC_PROFILE" segments,
// joined in their numbered order) of a JPEG file.
PictureMetadata readJpegMetadata(const ByteSource& file);

// The iCCP profile (inflated), sRGB, gAMA and cHRM chunks of a PNG file.
PictureMetadata readPngMetadata(const ByteSource& file);

#endif
