#ifndef PHOTOVIEWER_PICTURE_WEBP_H
#define PHOTOVIEWER_PICTURE_WEBP_H

#include <cstdint>
#include <vector>

#include <wx/image.h>
#include <wx/stream.h>

#include "picture/size/sized.h"

// Reads WebP pictures with libwebp: lossy, lossless, with alpha, and of an
// animation its first frame as it appears on the animation's canvas (as
// GIF's first frame is shown). An ICCP profile converts the colours to
// sRGB. Claims its files by their RIFF "WEBP" header, never by name.
class WebpHandler : public SizedImageHandler
{
public:
    WebpHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;

    // From WebPGetFeatures: the picture's (or the animation canvas') size
    // and the most memory its decoding takes at once.
    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};

// The Exif data of a WebP file (its EXIF chunk): the TIFF structure, empty
// when there is none or the file is damaged.
std::vector<unsigned char> webpExif(const ByteSource& file, std::uint64_t length);

#endif
