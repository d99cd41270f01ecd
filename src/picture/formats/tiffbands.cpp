/*
 * Settles how a TIFF is decoded before its pixels are converted: the size of the band they pass
 * through, how the picture is turned over or mirrored, and whether it has alpha. The functions
 * keep no state, but the band's rows and its pixel count must agree.
 */
#include "picture/formats/tiffbands.h"

#include <algorithm>

#include <tiff.h>

std::uint32_t tiffBandRows(std::uint32_t width)
{
    constexpr std::uint64_t bytes = std::uint64_t{256} << 10;
    const std::uint64_t rows = bytes / (std::uint64_t{4} * std::max<std::uint32_t>(width, 1));
    // A multiple of 4, so that a band does not cut a YCbCr block of 1, 2 or 4 rows: a width of
    // 3000 gives 21 rows, rounded down to 20.
    return std::uint32_t(std::max<std::uint64_t>(4, std::min<std::uint64_t>(rows, 1u << 16) / 4 * 4));
}

std::uint64_t tiffBandPixels(bool tiled, std::uint32_t width, std::uint32_t height,
                             std::uint32_t tileWidth, std::uint32_t tileLength)
{
    const std::uint64_t across = tiled ? std::min(tileWidth, width) : width;
    const std::uint64_t down = tiled ? std::min(tileLength, height) : tiffBandRows(width);
    // The extra 4 * across + 4 pixels are the margin BandReading::fits() sets aside; with fewer,
    // it would refuse a full band.
    return (down + 4) * across + 4;
}

bool tiffMirrorsColumns(std::uint16_t orientation)
{
    return orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_RIGHTTOP ||
           orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_RIGHTBOT;
}

std::uint16_t tiffRequestedOrientation(std::uint16_t orientation)
{
    // Asked for its own left-right order, libtiff turns the picture over
    // as it would for the framework's request, and mirrors nothing.
    return tiffMirrorsColumns(orientation) ? ORIENTATION_TOPRIGHT : ORIENTATION_TOPLEFT;
}

bool tiffTurnsOver(std::uint16_t orientation)
{
    return orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
           orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
}

bool tiffPictureHasAlpha(std::uint16_t extraSamples, const std::uint16_t* kinds,
                         std::uint16_t samplesPerPixel, std::uint16_t photometric)
{
    if (extraSamples >= 1 && kinds)
        return kinds[0] == EXTRASAMPLE_UNSPECIFIED || kinds[0] == EXTRASAMPLE_ASSOCALPHA ||
               kinds[0] == EXTRASAMPLE_UNASSALPHA;
    return extraSamples == 0 && samplesPerPixel == 4 && photometric == PHOTOMETRIC_RGB;
}
