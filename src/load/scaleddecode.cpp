/*
 * Works out whether a picture can be decoded smaller for its box, then passes that choice to the
 * decoder as image options. Sizes go from stored sides to upright ones to be fitted to the box,
 * then back to stored sides for the decoder. Full size is the fallback at each step that cannot
 * reduce.
 */
#include "load/scaleddecode.h"

#include "picture/formattable.h"

namespace {

bool quarterTurn(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

}

HoldBox uprightSize(std::uint32_t width, std::uint32_t height, int orientation)
{
    return quarterTurn(orientation) ? HoldBox{height, width} : HoldBox{width, height};
}

HoldBox decodeMinimum(std::uint32_t width, std::uint32_t height, int orientation, const HoldBox& box)
{
    if (box.empty() || width == 0 || height == 0)
        return {};
    // Stored 4000 x 3000 with orientation 6 is 3000 x 4000 upright; if heldSize gives 750 x 1000,
    // the result is 1000 x 750.
    const HoldBox upright = uprightSize(width, height, orientation);
    const HoldBox held = heldSize(upright.width, upright.height, box);
    if (held.width == upright.width && held.height == upright.height)
        return {};
    // Back to the stored sides: the box is the upright picture's, the
    // decoder's minimum the stored one's.
    return quarterTurn(orientation) ? HoldBox{held.height, held.width} : held;
}

ScaledDecode scaledDecodeWithin(wxBitmapType type, const ByteSource& file, std::uint64_t length,
                                const DecodeNeed& full, const HoldBox& box)
{
    ScaledDecode decode;
    // Set first, so that each early return below describes a full-size decoding, with denominator
    // 1 and `minimum` and `full` left at their defaults.
    decode.need = full;
    const PictureFormat* format = formatOfType(type);
    if (box.empty() || !full.known() || !format || !format->scaled)
        return decode;
    const ScaledDecoding& scaled = *format->scaled;
    const int orientation = scaled.orientation(file);
    const HoldBox minimum = decodeMinimum(full.width, full.height, orientation, box);
    if (minimum.empty())
        return decode;
    const unsigned denominator = scaled.scale(full.width, full.height, minimum.width, minimum.height);
    if (denominator <= 1)
        return decode;
    const DecodeNeed need = scaled.need(file, length, denominator);
    if (!need.known())
        return decode;
    // Filled together only once the reduced need is known: reduced() being true implies that
    // `minimum` holds a size to ask for.
    decode.denominator = denominator;
    decode.need = need;
    decode.minimum = minimum;
    decode.full = uprightSize(full.width, full.height, orientation);
    return decode;
}

void askForScale(wxImage& image, wxBitmapType type, const ScaledDecode& decode)
{
    const PictureFormat* format = formatOfType(type);
    if (!decode.reduced() || !format || !format->scaled)
        return;
    image.SetOption(format->scaled->minWidthOption, int(decode.minimum.width));
    image.SetOption(format->scaled->minHeightOption, int(decode.minimum.height));
}
