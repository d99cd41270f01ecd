#ifndef PHOTOVIEWER_PICTURE_SIZED_H
#define PHOTOVIEWER_PICTURE_SIZED_H

#include <cstdint>

#include <wx/image.h>

#include "picture/metadata/metadata.h"

// What a decoder's own header pass says of the picture it will decode: its
// size and the most memory its decoding takes at once (the picture the
// framework holds, the decoder's buffers at their largest, the file's bytes
// when the decoder holds them).
struct DecodeNeed
{
    std::uint32_t width = 0;    // 0 x 0 when the header is damaged
    std::uint32_t height = 0;
    std::uint64_t bytes = 0;    // the peak; with a damaged header, what a failed decode takes

    bool known() const { return width != 0 && height != 0; }
};

// A decoder that can decode its picture directly at a smaller scale (a
// JPEG's DCT scaling), no smaller than a size it is asked for: much faster
// than a full decode reduced afterwards, and in a fraction of its memory.
struct ScaledDecoding
{
    // The denominator (1 for full size) the decoder takes for a `width` x
    // `height` picture asked to be at least `minWidth` x `minHeight`.
    unsigned (*scale)(std::uint32_t width, std::uint32_t height, std::uint32_t minWidth,
                      std::uint32_t minHeight);
    // The need of its decoding at 1 / `denominator`, read as the full
    // decoding's need is, so that what is granted is what it takes.
    DecodeNeed (*need)(const ByteSource& file, std::uint64_t length, unsigned denominator);
    // The Exif orientation its finishing step will turn the picture by
    // (the smallest size asked is that of the picture as stored).
    int (*orientation)(const ByteSource& file);
    // The integer options of the picture to load that ask for the size.
    const char* minWidthOption;
    const char* minHeightOption;
};

// An image handler that sizes its picture with the same header parse that
// its LoadFile then decodes from, so that the memory check and the decoder
// can never disagree on what a file holds.
class SizedImageHandler : public wxImageHandler
{
public:
    // The picture the file of `length` bytes holds, read through `file`
    // (random access; no stream moves).
    virtual DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) = 0;

protected:
    // Takes the name, extensions, type and MIME type of the framework's
    // handler this one stands in for, so that it is found where that one was.
    void standFor(const wxImageHandler& framework)
    {
        SetName(framework.GetName());
        SetExtension(framework.GetExtension());
        SetAltExtensions(framework.GetAltExtensions());
        SetType(framework.GetType());
        SetMimeType(framework.GetMimeType());
    }
};

#endif
