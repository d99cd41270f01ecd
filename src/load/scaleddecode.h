#ifndef PHOTOVIEWER_LOAD_SCALEDDECODE_H
#define PHOTOVIEWER_LOAD_SCALEDDECODE_H

#include <cstdint>

#include <wx/image.h>

#include "load/holdplan.h"
#include "picture/metadata/metadata.h"
#include "picture/size/sized.h"

// A picture held within a box decoded directly at a smaller scale, when its
// decoder can (its format's ScaledDecoding): at the smallest scale still at
// least its held size, which the box average then reduces to as it would
// the full picture. A 12 MP JPEG held at a screen's size is decoded at a
// half in a quarter of the memory and much less time.

// The size the picture is shown at: `width` x `height` as stored, their
// sides exchanged when the Exif `orientation` (5 to 8) turns it a quarter.
HoldBox uprightSize(std::uint32_t width, std::uint32_t height, int orientation);

// The smallest size, in the sides of the picture as stored, that a picture
// stored `width` x `height` and turned upright by `orientation` may be
// decoded at and still be at least its held size within `box` (heldSize of
// its upright size) once turned; 0 x 0 when it is held at full size.
HoldBox decodeMinimum(std::uint32_t width, std::uint32_t height, int orientation, const HoldBox& box);

// How one picture is decoded for the box it is held within.
struct ScaledDecode
{
    unsigned denominator = 1;   // 1: at full size, as without a box
    DecodeNeed need;            // the need at that scale
    HoldBox minimum;            // the size asked of the decoder, as stored
    HoldBox full;               // its upright size at full size

    bool reduced() const { return denominator > 1; }
};

// For a picture of `type` whose full decoding needs `full` (its header
// read), in the file `file` of `length` bytes, held within `box`: the
// scale its decoder takes and that decoding's need. At full size for an
// empty box, a format without a scaled decoding, a header not read, or a
// picture whose held size no smaller scale reaches.
ScaledDecode scaledDecodeWithin(wxBitmapType type, const ByteSource& file, std::uint64_t length,
                                const DecodeNeed& full, const HoldBox& box);

// Asks the decoder of `type` for the scale of `decode` through the options
// of `image`, the picture it will load into; nothing at full size.
void askForScale(wxImage& image, wxBitmapType type, const ScaledDecode& decode);

#endif
