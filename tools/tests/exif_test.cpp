// The Exif date reader on JPEG headers built byte by byte: the layouts
// cameras write, and the malformed ones it must refuse without reading
// outside the data.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exif_bytes.h"
#include "picture/metadata/exif.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A JPEG start with the given segments, then the end-of-image marker.
Bytes jpeg(const std::vector<Bytes>& segments)
{
    Bytes out = {0xff, 0xd8};
    for (const Bytes& s : segments)
        out.insert(out.end(), s.begin(), s.end());
    out.push_back(0xff);
    out.push_back(0xd9);
    return out;
}

// The length field counts its own two bytes and is written high byte first, whichever byte order
// the Exif body uses: the 14-byte JFIF body gives 0x00 0x10. It holds 16 bits, so a body over
// 65533 bytes would get a wrapped length.
Bytes segment(unsigned char marker, const Bytes& body)
{
    Bytes out = {0xff, marker, static_cast<unsigned char>((body.size() + 2) >> 8),
                 static_cast<unsigned char>(body.size() + 2)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Copies by the string's size, so NULs inside the data survive only if the caller builds the
// string with an explicit length, as the JFIF and XMP bodies do.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

struct Case
{
    const char* what;
    Bytes data;
    // Empty when the reader must report no date.
    std::string expected;
};

std::vector<Case> cases()
{
    using testbytes::exifSegment;
    using testbytes::Layout;
    const Bytes jfif = segment(0xe0, text(std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)));
    // XMP shares marker 0xe1 with Exif, so a reader has to look at the body's signature and move
    // on when it isn't Exif.
    const Bytes xmp = segment(0xe1, text(std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 33)));
    const std::string date = "2023:08:14 18:30:00";
    const std::string formatted = "2023-08-14 18:30:00";

    Layout tooManyEntries;
    // Only one 12-byte entry really exists. Its tag must not match, or the lookup would end there
    // and the false count would never matter.
    tooManyEntries.exifEntryCount = 1000;
    tooManyEntries.dateTag = 0x9004;   // DateTimeDigitized: the search goes on
    Layout pointerOutside;
    // Close enough to the 32-bit limit that adding a small size wraps: 0xfffffff0 + 20 is 4, which
    // would pass a bounds check done in 32 bits.
    pointerOutside.exifIfdOffset = 0xfffffff0u;
    Layout valueOutside;
    valueOutside.valueOffset = 0xfffffff0u;
    Layout countHuge;
    // The offset stays valid at 44 here, so only the length is wrong; 44 + 0xffffffff wraps to 43
    // in 32 bits.
    countHuge.count = 0xffffffffu;
    Layout wrongType;
    wrongType.type = 3;   // SHORT, not ASCII
    Layout noExifIfd;
    noExifIfd.pointerTag = 0x0110;   // Model, not the Exif IFD pointer
    Layout badMagic;
    badMagic.magic = 43;

    // Rows that must alter the finished file do so in a lambda called on the spot. "n/a" with its
    // NUL is exactly four bytes, the longest value exifSegment stores inside the entry.
    return {
        {"little-endian (Intel) Exif", jpeg({segment(0xe1, exifSegment(true, date))}), formatted},
        {"big-endian (Motorola) Exif", jpeg({segment(0xe1, exifSegment(false, date))}), formatted},
        {"after JFIF and XMP segments",
         jpeg({jfif, xmp, segment(0xe1, exifSegment(true, date))}), formatted},
        {"fill bytes between segments",
         [&] {
             Bytes b = jpeg({jfif, segment(0xe1, exifSegment(false, date))});
             // Goes in after the two-byte start marker and the whole JFIF segment, so three 0xff
             // bytes in a row precede the 0xe1.
             b.insert(b.begin() + 2 + static_cast<long>(jfif.size()), {0xff, 0xff});
             return b;
         }(),
         formatted},
        {"a short value stored in the entry itself",
         jpeg({segment(0xe1, exifSegment(false, "n/a"))}), "n/a"},
        {"a date in another form is kept", jpeg({segment(0xe1, exifSegment(true, "14/08/2023"))}),
         "14/08/2023"},
        {"a blank date", jpeg({segment(0xe1, exifSegment(true, "    :  :     :  :  "))}), ""},
        {"a zero date", jpeg({segment(0xe1, exifSegment(true, "0000:00:00 00:00:00"))}), ""},
        {"control characters in the date",
         jpeg({segment(0xe1, exifSegment(true, "2023\n08\x1b[2J"))}), ""},
        {"no Exif segment", jpeg({jfif, xmp}), ""},
        {"no Exif IFD", jpeg({segment(0xe1, exifSegment(true, date, noExifIfd))}), ""},
        {"Exif after the start of scan",
         jpeg({segment(0xda, text("scan")), segment(0xe1, exifSegment(true, date))}), ""},
        {"bad TIFF magic", jpeg({segment(0xe1, exifSegment(true, date, badMagic))}), ""},
        {"Exif IFD pointer outside the data",
         jpeg({segment(0xe1, exifSegment(true, date, pointerOutside))}), ""},
        {"entry count beyond the data",
         jpeg({segment(0xe1, exifSegment(true, date, tooManyEntries))}), ""},
        {"date offset outside the data",
         jpeg({segment(0xe1, exifSegment(true, date, valueOutside))}), ""},
        {"date length beyond the data",
         jpeg({segment(0xe1, exifSegment(true, date, countHuge))}), ""},
        {"date of another type", jpeg({segment(0xe1, exifSegment(true, date, wrongType))}), ""},
        {"segment length beyond the file",
         [&] {
             Bytes b = jpeg({segment(0xe1, exifSegment(true, date))});
             // Bytes 0 to 3 are the start marker and the segment marker, so 4 and 5 are the
             // segment length, now claiming 65535 bytes.
             b[4] = 0xff;
             b[5] = 0xff;
             return b;
         }(),
         ""},
        {"not a JPEG", text("\x89PNG\r\n\x1a\n not a jpeg at all"), ""},
    };
}

TEST(ExifDate, ReadsCameraLayoutsAndRefusesMalformedOnes)
{
    for (const Case& c : cases())
        EXPECT_EQ(exifDateTimeOriginal(c.data.data(), c.data.size()), c.expected) << c.what;
}

// Every truncation of the Exif data loses the end of the date: nothing may
// be read past the end (run with PHOTOVIEWER_SANITIZE to see it).
TEST(ExifDate, TruncatedExifDataGivesNoDate)
{
    const Bytes body = testbytes::exifSegment(true, "2023:08:14 18:30:00");
    const Bytes whole = jpeg({segment(0xe1, body)});
    // Shows that the uncut data does give a date; otherwise a reader that returned nothing at all
    // would pass the loop below.
    ASSERT_EQ(exifDateTimeOriginal(whole.data(), whole.size()), "2023-08-14 18:30:00");
    // The last pass drops just the closing NUL, and even that must yield no date, since the entry
    // still counts 20 bytes.
    for (std::size_t size = 0; size < body.size(); ++size) {
        // Rebuilding the segment makes its length match the cut, so the fault lies in the Exif
        // data alone. The end-of-image marker follows directly, so the reader must stop at the
        // segment's end, not the file's.
        const Bytes cut = jpeg({segment(0xe1, Bytes(body.begin(), body.begin() + static_cast<long>(size)))});
        EXPECT_EQ(exifDateTimeOriginal(cut.data(), cut.size()), "") << size << " bytes of Exif";
    }
}

}  // namespace
