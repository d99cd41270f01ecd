// The picture metadata readers on any bytes: the Exif orientation, the
// JPEG and PNG colour metadata with their profile, and the profile's use
// on a few pixels. Nothing may read outside the data or crash; what they
// find must be in range.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "picture/colour/colourprofile.h"
#include "picture/metadata/exif.h"
#include "picture/metadata/metadata.h"

namespace {

using Pixels = std::vector<unsigned char>;

// The pixels where a conversion's arithmetic is at its limits: black,
// white, each channel and each pair of channels saturated alone, the
// darkest levels, and a ramp of greys and colours between.
Pixels extremes()
{
    Pixels p;
    for (int r : {0, 255})
        for (int g : {0, 255})
            for (int b : {0, 255})
                p.insert(p.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
    p.insert(p.end(), {1, 1, 1, 254, 254, 254, 255, 1, 1, 1, 255, 1, 1, 1, 255});
    for (int i = 0; i < 16; ++i)
        p.insert(p.end(), {std::uint8_t(i * 17), std::uint8_t(255 - i * 17), std::uint8_t(i * 5)});
    return p;
}

}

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
            Pixels pixels = extremes();
            convertPixels(pixels.data(), pixels.size() / 3, meta.icc);
            isSrgbProfile(meta.icc);
        }
    }
    // The bytes themselves as a profile.
    if (size >= 132) {
        Pixels pixels = extremes();
        convertPixels(pixels.data(), pixels.size() / 3, std::vector<unsigned char>(data, data + size));
    }
    return 0;
}
