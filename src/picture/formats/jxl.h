#ifndef PHOTOVIEWER_PICTURE_JXL_H
#define PHOTOVIEWER_PICTURE_JXL_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/image.h>
#include <wx/stream.h>

#include "picture/formattable.h"   // jxlBitmapType
#include "picture/metadata/metadata.h"
#include "picture/size/sized.h"

// Reads JPEG XL pictures (a bare codestream or the boxed container) with
// libjxl: upright as the file's orientation says, alpha kept, 8 bits a
// channel, its colours converted to sRGB from the profile it was encoded in.
// The first frame of an animation. Writing is not offered.
class JxlHandler : public SizedImageHandler
{
public:
    JxlHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;
    bool SaveFile(wxImage*, wxOutputStream&, bool) override { return false; }

    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};

// Decodes the JPEG XL file of `size` bytes at `data` into `image`; on
// failure gives false and, in `error`, the one report to make of it.
bool decodeJxl(const unsigned char* data, std::size_t size, wxImage& image, wxString& error);

// The date a JPEG XL photo was taken, from the DateTimeOriginal of its
// Exif box (Brotli-compressed or not), as exifDateTimeOriginal gives it;
// empty when there is none or the file is damaged.
std::string jxlExifDate(const unsigned char* data, std::size_t size);

#endif
