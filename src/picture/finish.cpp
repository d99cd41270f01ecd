#include "picture/finish.h"

#include "picture/colour/colourprofile.h"
#include "picture/colour/fixes.h"
#include "picture/metadata/metadata.h"
#include "picture/metadata/orientation.h"
#include "picture/metadata/tiffmetadata.h"
#include "picture/colour/transparency.h"

void finishPicture(wxImage& image, int fd, wxBitmapType type)
{
    finishPicture(image, FileSource(fd), fd, type);
}

void finishPicture(wxImage& image, const ByteSource& file, int fd, wxBitmapType type)
{
    if (!image.IsOk())
        return;
    PictureMetadata meta;
    int orientation = 0;
    switch (type) {
    case wxBITMAP_TYPE_JPEG:
        meta = readJpegMetadata(file);
        orientation = meta.orientation;
        break;
    case wxBITMAP_TYPE_PNG:
        meta = readPngMetadata(file);
        break;
    case wxBITMAP_TYPE_TIFF: {
        TiffMetadata tiff = readTiffMetadata(fd);
        if (tiff.premultipliedByDecoder)
            unpremultiply(image);
        meta.icc = std::move(tiff.icc);
        orientation = tiffResidualOrientation(tiff.orientation);
        break;
    }
    default:
        break;
    }
    maskToAlpha(image);
    convertToSrgb(image, meta);
    applyOrientation(image, orientation);
}
