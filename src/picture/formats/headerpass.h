#ifndef PHOTOVIEWER_PICTURE_HEADERPASS_H
#define PHOTOVIEWER_PICTURE_HEADERPASS_H

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/formats/bytereader.h"
#include "picture/metadata/metadata.h"
#include "picture/size/sized.h"

// What our readers of the old formats share: the header pass run on the
// start of a file for the memory check, and the figures of what a decode
// takes.

// Runs `parse` (ByteReader& -> Header) on a prefix of `file` that grows,
// doubling, until the header is read whole or the prefix is the whole file:
// a header of unknown length (a PNM's comments, an XPM's text) costs reads
// in proportion to its own length, never more than twice the file.
// `parse` says it needs more by leaving the reader failed.
template <class Header, class Parse>
Header parseFileStart(const ByteSource& file, std::uint64_t length, std::size_t first, Parse parse)
{
    std::vector<unsigned char> bytes;
    std::uint64_t want = std::min<std::uint64_t>(length, first);
    for (;;) {
        bytes.resize(std::size_t(want));
        const std::size_t got = want ? file.read(0, bytes.data(), bytes.size()) : 0;
        bytes.resize(got);
        ByteReader in(bytes.data(), bytes.size());
        Header header = parse(in);
        if (in.ok() || got < want || want >= length)
            return header;
        want = std::min<std::uint64_t>(length, want * 2);
    }
}

// Whether the framework's picture can hold `width` x `height` pixels: it
// counts their bytes in int.
inline bool frameworkPictureFits(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width <= INT_MAX && height <= INT_MAX &&
           width * height <= std::uint64_t(INT_MAX) / 3;
}

// The peak of a decode that holds the file's `fileBytes`, makes a picture
// of `width` x `height` (with alpha when `alpha`) and buffers `extra` bytes
// besides.
inline DecodeNeed decodeNeed(std::uint64_t width, std::uint64_t height, bool alpha,
                             std::uint64_t extra, std::uint64_t fileBytes)
{
    DecodeNeed need;
    need.width = std::uint32_t(std::min<std::uint64_t>(width, UINT32_MAX));
    need.height = std::uint32_t(std::min<std::uint64_t>(height, UINT32_MAX));
    const std::uint64_t pixels =
        width > 0 && height > UINT64_MAX / 8 / width ? UINT64_MAX / 8 : width * height;
    need.bytes = pixels * (alpha ? 4 : 3) + extra + fileBytes;
    return need;
}

// What a decode takes of a file too short for the picture its header
// describes (`leastFile` bytes at least): the reader refuses it once it has
// read the file, before making any picture. The size is kept for the
// record.
inline DecodeNeed shortFileNeed(std::uint64_t width, std::uint64_t height, std::uint64_t fileBytes)
{
    DecodeNeed need = decodeNeed(width, height, false, 0, 0);
    need.bytes = fileBytes;
    return need;
}

// The most bytes a reader takes in from one file: far more than any
// picture the framework can hold needs.
constexpr std::uint64_t readerFileLimit = std::uint64_t{16} << 30;

#endif
