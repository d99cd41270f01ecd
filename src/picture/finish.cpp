/*
 * Runs the steps between decoding and display in a fixed order: the format's own finishing
 * function, if it has one, reads the file and may correct pixels, then mask, colours and
 * orientation are handled for every valid image.
 */
#include "picture/finish.h"

#include <utility>

#include "picture/colour/colourprofile.h"
#include "picture/colour/fixes.h"
#include "picture/colour/transparency.h"
#include "picture/formattable.h"
#include "picture/metadata/orientation.h"
#include "picture/metadata/tiffmetadata.h"

void finishPicture(wxImage& image, int fd, wxBitmapType type)
{
    finishPicture(image, FileSource(fd), fd, type);
}

void finishPicture(wxImage& image, const ByteSource& file, int fd, wxBitmapType type)
{
    if (!image.IsOk())
        return;
    FinishingNeeds needs;
    const PictureFormat* format = formatOfType(type);
    if (format && format->finishing)
        needs = format->finishing(image, file, fd);
    // The mask is an exact colour value, so it must become alpha before the conversion changes the
    // pixels.
    maskToAlpha(image);
    convertToSrgb(image, needs.metadata);
    applyOrientation(image, needs.orientation);
}

FinishingNeeds jpegFinishing(wxImage&, const ByteSource& file, int)
{
    FinishingNeeds needs;
    needs.metadata = readJpegMetadata(file);
    needs.orientation = needs.metadata.orientation;
    return needs;
}

FinishingNeeds pngFinishing(wxImage&, const ByteSource& file, int)
{
    FinishingNeeds needs;
    needs.metadata = readPngMetadata(file);
    return needs;
}

FinishingNeeds tiffFinishing(wxImage& image, const ByteSource&, int fd)
{
    TiffMetadata tiff = readTiffMetadata(fd);
    // Done before finishPicture converts the colours, because the conversion is not linear and
    // needs colours free of alpha.
    if (tiff.premultipliedByDecoder)
        unpremultiply(image);
    FinishingNeeds needs;
    needs.metadata.icc = std::move(tiff.icc);
    needs.orientation = tiffResidualOrientation(tiff.orientation);
    return needs;
}
