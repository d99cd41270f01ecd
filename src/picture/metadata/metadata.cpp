/*
 * Collects what a JPEG or PNG says about its orientation and colours, without decoding any pixels.
 * Both readers walk the file through a ByteSource, segment by segment or chunk by chunk, load only
 * the bodies that may matter and stop at the image data. A short read or a bad length ends the
 * walk, and fields already set are kept. A JPEG's colour profile may be split over several
 * segments, so it is joined only after the walk; a PNG's is inflated as soon as its chunk is met.
 */
#include "picture/metadata/metadata.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include <unistd.h>
#include <zlib.h>

#include "picture/metadata/exif.h"

std::size_t MemorySource::read(std::uint64_t offset, void* buffer, std::size_t n) const
{
    if (offset >= size || n == 0)
        return 0;
    const std::size_t count = std::min<std::uint64_t>(n, size - offset);
    std::memcpy(buffer, data + offset, count);
    return count;
}

std::size_t FileSource::read(std::uint64_t offset, void* buffer, std::size_t n) const
{
    std::size_t done = 0;
    // pread may give fewer bytes than asked, so it is called again until the buffer is full, the
    // file ends or a read fails.
    while (done < n) {
        const ssize_t got = pread(fd, static_cast<char*>(buffer) + done, n - done,
                                  off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

namespace {

bool readExactly(const ByteSource& file, std::uint64_t offset, void* buffer, std::size_t n)
{
    return file.read(offset, buffer, n) == n;
}

std::uint32_t be32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// A hostile file may hold any number of tiny segments: the walk stops
// after this many, long past any real picture's metadata.
constexpr int maxSegments = 4096;

}  // namespace

PictureMetadata readJpegMetadata(const ByteSource& file)
{
    PictureMetadata meta;
    unsigned char head[4];
    if (!readExactly(file, 0, head, 2) || head[0] != 0xff || head[1] != 0xd8)
        return meta;

    std::map<int, std::vector<unsigned char>> iccChunks;   // by sequence number
    // Stays -1 until the first piece is seen, whose count the later ones must match.
    int iccCount = -1;
    bool iccBroken = false;
    bool exifSeen = false;
    std::vector<unsigned char> body;
    std::uint64_t at = 2;
    // Fill bytes and markers without a length count towards the limit too, since continue still
    // advances segments.
    for (int segments = 0; segments < maxSegments; ++segments) {
        if (!readExactly(file, at, head, 2) || head[0] != 0xff)
            break;
        const unsigned marker = head[1];
        if (marker == 0xff) {   // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda)   // end of image, start of scan
            break;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {   // no length
            at += 2;
            continue;
        }
        if (!readExactly(file, at + 2, head + 2, 2))
            break;
        const std::size_t length = std::size_t(head[2]) << 8 | head[3];
        if (length < 2)
            break;
        const std::size_t bodySize = length - 2;
        // Only the first Exif segment counts, even if its orientation proves unreadable; other
        // APP1 segments do not set exifSeen.
        if (marker == 0xe1 && !exifSeen) {
            body.resize(bodySize);
            if (!readExactly(file, at + 4, body.data(), bodySize))
                break;
            if (bodySize >= 6 && std::memcmp(body.data(), "Exif\0\0", 6) == 0) {
                exifSeen = true;
                meta.orientation = tiffOrientation(body.data() + 6, bodySize - 6);
            }
        } else if (marker == 0xe2 && bodySize >= 14) {
            body.resize(bodySize);
            if (!readExactly(file, at + 4, body.data(), bodySize))
                break;
            if (std::memcmp(body.data(), "ICC_PROFILE\0", 12) == 0) {
                const int sequence = body[12], count = body[13];
                if (iccCount < 0)
                    iccCount = count;
                // One bad or repeated piece spoils the profile, but the walk goes on because the
                // Exif segment may still follow.
                if (count != iccCount || sequence < 1 || sequence > count ||
                    iccChunks.count(sequence))
                    iccBroken = true;
                else
                    iccChunks[sequence].assign(body.begin() + 14, body.end());
            }
        }
        at += 2 + length;
    }

    // The numbers are distinct and within 1 to iccCount, so an equal size means none is missing:
    // pieces 1 and 3 of 3 give size 2 and no profile.
    if (!iccBroken && iccCount > 0 && int(iccChunks.size()) == iccCount) {
        for (auto& chunk : iccChunks)
            meta.icc.insert(meta.icc.end(), chunk.second.begin(), chunk.second.end());
    }
    return meta;
}

namespace {

// Inflates a zlib stream of at most maxProfileSize bytes; false when it is
// damaged, incomplete or larger.
bool inflateProfile(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = uInt(size);
    out.resize(std::size_t{64} * 1024);
    int status = Z_OK;
    while (status == Z_OK) {
        // The buffer doubles only when full, from 64 KiB up to the limit; stopping there leaves
        // status at Z_OK, which counts as failure.
        if (z.total_out == out.size()) {
            if (out.size() >= maxProfileSize)
                break;
            out.resize(std::min(out.size() * 2, maxProfileSize));
        }
        z.next_out = out.data() + z.total_out;
        z.avail_out = uInt(out.size() - z.total_out);
        status = inflate(&z, Z_NO_FLUSH);
    }
    out.resize(z.total_out);
    inflateEnd(&z);
    // Input that runs out early ends in Z_BUF_ERROR, so a truncated stream is refused.
    return status == Z_STREAM_END;
}

}  // namespace

PictureMetadata readPngMetadata(const ByteSource& file)
{
    PictureMetadata meta;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char head[8];
    if (!readExactly(file, 0, head, 8) || std::memcmp(head, signature, 8) != 0)
        return meta;

    std::vector<unsigned char> body;
    std::uint64_t at = 8;
    bool iccSeen = false;
    for (int chunks = 0; chunks < maxSegments; ++chunks) {
        if (!readExactly(file, at, head, 8))
            break;
        const std::uint32_t length = be32(head);
        const char* type = reinterpret_cast<const char*>(head + 4);
        if (length > 0x7fffffffu || std::memcmp(type, "IDAT", 4) == 0 ||
            std::memcmp(type, "IEND", 4) == 0)
            break;   // the colour chunks come before the image data
        const bool wanted = std::memcmp(type, "iCCP", 4) == 0 ||
                            std::memcmp(type, "sRGB", 4) == 0 ||
                            std::memcmp(type, "gAMA", 4) == 0 ||
                            std::memcmp(type, "cHRM", 4) == 0;
        // A larger chunk is stepped over without being loaded, and the walk continues.
        if (wanted && length <= maxProfileSize) {
            body.resize(length);
            if (!readExactly(file, at + 8, body.data(), length))
                break;
            // The first letter is enough to tell the four wanted types apart.
            if (type[0] == 'i' && !iccSeen) {
                iccSeen = true;
                // keyword (1 to 79 bytes), NUL, compression method 0, zlib data
                const auto nul = std::find(body.begin(), body.end(), 0);
                // With a three-letter keyword the NUL is at 3, the method at 4 and the zlib data
                // starts at 5. A failed inflate can leave partial output in meta.icc, hence the
                // clear.
                const std::size_t name = std::size_t(nul - body.begin());
                if (nul != body.end() && name >= 1 && name <= 79 && body.size() >= name + 2 &&
                    body[name + 1] == 0 &&
                    !inflateProfile(body.data() + name + 2, body.size() - name - 2, meta.icc))
                    meta.icc.clear();
            } else if (type[0] == 's') {
                meta.srgb = length == 1;
            } else if (type[0] == 'g' && length == 4) {
                // Stored as an integer, 100000 times the value: 45455 becomes 0.45455.
                meta.gamma = be32(body.data()) / 100000.0;
            } else if (type[0] == 'c' && length == 32) {
                double* fields[] = {meta.white, meta.red, meta.green, meta.blue};
                // The eight numbers are x and y in turn for white, red, green and blue: i = 5
                // reads bytes 20 to 23 into green[1].
                for (int i = 0; i < 8; ++i)
                    fields[i / 2][i % 2] = be32(body.data() + 4 * std::size_t(i)) / 100000.0;
                meta.hasChromaticities = true;
            }
        }
        // The 12 bytes are the length, type and checksum fields; the sum is made in 64 bits so
        // that a large length cannot wrap it.
        at += std::uint64_t(length) + 12;
    }
    return meta;
}
