// The picture metadata readers on any bytes: the Exif orientation, the
// JPEG and PNG colour metadata with their profile, and the profile's use
// on a few pixels. Nothing may read outside the data or crash; what they
// find must be in range.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "picture/colourprofile.h"
#include "picture/exif.h"
#include "picture/metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int orientation = exifOrientation(data, size);
    if (orientation < 0 || orientation > 8)
        std::abort();
    if (size >= 8) {
        const int inTiff = tiffOrientation(data, size);
        if (inTiff < 0 || inTiff > 8)
            std::abort();
    }

    const MemorySource source(data, size);
    for (const PictureMetadata& meta : {readJpegMetadata(source), readPngMetadata(source)}) {
        if (meta.orientation < 0 || meta.orientation > 8 || meta.icc.size() > maxProfileSize)
            std::abort();
        if (!meta.icc.empty()) {
            unsigned char pixels[3 * 16];
            for (std::size_t i = 0; i < sizeof pixels; ++i)
                pixels[i] = static_cast<unsigned char>(i * 17);
            convertPixels(pixels, 16, meta.icc);
            isSrgbProfile(meta.icc);
        }
    }
    // The bytes themselves as a profile.
    if (size >= 132) {
        unsigned char pixels[3 * 4] = {0, 0, 0, 255, 255, 255, 128, 64, 32, 1, 2, 3};
        convertPixels(pixels, 4, std::vector<unsigned char>(data, data + size));
    }
    return 0;
}
