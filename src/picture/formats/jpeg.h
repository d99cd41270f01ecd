#ifndef PHOTOVIEWER_PICTURE_JPEG_H
#define PHOTOVIEWER_PICTURE_JPEG_H

#include <cstdint>

#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/stream.h>

#include "picture/size/sized.h"

// Reads JPEG pictures with libjpeg as the framework's handler does, to the
// byte: the same colour spaces (CMYK and YCCK made RGB by the framework's
// own formula), the same reports and failures, the same options
// (resolution from a JFIF marker, the original size of a reduced decode,
// wxIMAGE_OPTION_MAX_WIDTH and _HEIGHT). Two differences, neither visible
// in the picture: its memory is not cleared before libjpeg writes every
// byte of it, and libjpeg writes RGB rows straight into it, without a row
// buffer between. The pages of a 12 MP picture are then touched once, by
// the decoder, instead of by a clearing pass that takes a fault for each
// of them first. Saving is the framework's.
class JpegHandler : public SizedImageHandler
{
public:
    JpegHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;
    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose = true) override;

    // libjpeg's own reading of the header (jpegNeed, picture/libraryneed.h).
    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;

private:
    wxJPEGHandler framework;   // the writer
};

// Integer options of the picture to load, read by LoadFile before it
// starts: the smallest size the caller wants. The picture is then decoded
// at the smallest of libjpeg's scales (1/2, 1/4, 1/8) that is still at
// least that large in both directions (a 0 leaves that direction free);
// without them, or both 0, at full size. wxIMAGE_OPTION_ORIGINAL_WIDTH and
// _HEIGHT then give the file's size, as for the framework's maximum.
constexpr const char* jpegMinimumWidthOption = "PhotoviewerJpegMinimumWidth";
constexpr const char* jpegMinimumHeightOption = "PhotoviewerJpegMinimumHeight";

// The denominator (1, 2, 4 or 8) libjpeg decodes a `width` x `height`
// picture with for that wish; libjpeg makes a side of n pixels ceil(n / d).
unsigned jpegScaleForMinimum(std::uint32_t width, std::uint32_t height, std::uint32_t minWidth,
                             std::uint32_t minHeight);

// The reader's scaled decoding, for the format table: the scale above, its
// need (jpegScaledNeed), the Exif orientation, the two options.
extern const ScaledDecoding jpegScaledDecoding;

#endif
