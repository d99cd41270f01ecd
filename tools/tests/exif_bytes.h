// Builds the body of an Exif APP1 segment holding a DateTimeOriginal, in
// either byte order, with parts of its layout open to corruption.
#ifndef PHOTOVIEWER_TESTS_EXIF_BYTES_H
#define PHOTOVIEWER_TESTS_EXIF_BYTES_H

#include <cstdint>
#include <string>
#include <vector>

namespace testbytes {

// Zero means "the value a camera would write".
struct Layout
{
    std::uint16_t magic = 42;
    std::uint16_t pointerTag = 0x8769;    // Exif IFD pointer
    std::uint32_t exifIfdOffset = 0;
    std::uint16_t exifEntryCount = 1;
    std::uint16_t dateTag = 0x9003;       // DateTimeOriginal
    std::uint16_t type = 2;               // ASCII
    std::uint32_t count = 0;              // the date's length with its NUL
    std::uint32_t valueOffset = 0;
};

// "Exif\0\0", then the TIFF header, IFD0 holding only the Exif IFD pointer,
// the Exif IFD holding only the date, and the date (in the entry itself
// when it fits in four bytes).
inline std::vector<unsigned char> exifSegment(bool little, const std::string& date,
                                              const Layout& layout = Layout())
{
    std::vector<unsigned char> out = {'E', 'x', 'i', 'f', 0, 0};
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = little ? 8 * i : 8 * (bytes - 1 - i);
            out.push_back(static_cast<unsigned char>(value >> shift));
        }
    };
    const std::uint32_t exifIfd = 8 + 2 + 12 + 4;
    const std::uint32_t dateAt = exifIfd + 2 + 12 + 4;
    const std::uint32_t length = static_cast<std::uint32_t>(date.size() + 1);
    const bool inlined = length <= 4;

    out.push_back(little ? 'I' : 'M');
    out.push_back(little ? 'I' : 'M');
    put(layout.magic, 2);
    put(8, 4);
    put(1, 2);
    put(layout.pointerTag, 2);
    put(4, 2);   // LONG
    put(1, 4);
    put(layout.exifIfdOffset ? layout.exifIfdOffset : exifIfd, 4);
    put(0, 4);
    put(layout.exifEntryCount, 2);
    put(layout.dateTag, 2);
    put(layout.type, 2);
    put(layout.count ? layout.count : length, 4);
    if (inlined) {
        for (std::uint32_t i = 0; i < 4; ++i)
            out.push_back(i < date.size() ? static_cast<unsigned char>(date[i]) : 0);
    } else {
        put(layout.valueOffset ? layout.valueOffset : dateAt, 4);
    }
    put(0, 4);
    if (!inlined) {
        out.insert(out.end(), date.begin(), date.end());
        out.push_back(0);
    }
    return out;
}

}  // namespace testbytes

#endif
