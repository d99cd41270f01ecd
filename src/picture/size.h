#ifndef PHOTOVIEWER_PICTURE_SIZE_H
#define PHOTOVIEWER_PICTURE_SIZE_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include <wx/gdicmn.h>

// What a picture file's header tells of the picture the framework will
// decode from it, read without decoding anything.
struct PictureSize
{
    uint32_t width = 0;    // 0 x 0 when the header does not tell
    uint32_t height = 0;

    bool known() const { return width != 0 && height != 0; }
};

// Reads up to `size` bytes of the file at `offset` into `out`; returns how
// many it could read.
using ReadAt = std::function<size_t(uint64_t offset, unsigned char* out, size_t size)>;

// The size the header of a file of `type` (the type of the handler that
// claimed it) gives, for the formats of the framework's readers whose
// pictures can be large: BMP, PNM, TGA, PCX, ICO and CUR (JPEG, PNG and
// TIFF are sized by their libraries, see libraryneed.h, GIF by its reader). Damaged or truncated
// headers and other formats give an unknown size.
PictureSize readPictureSize(wxBitmapType type, const ReadAt& readAt, uint64_t fileSize);
PictureSize readPictureSize(wxBitmapType type, const unsigned char* bytes, size_t size);

// The most memory, in bytes, that decoding such a picture takes at once:
// the framework's RGB data and alpha channel, the decoder's own buffers at
// their largest, and one more copy of 4 bytes a pixel for the correction
// that may follow the decoding. For an unknown size, a bound from the file's
// length that holds for the formats whose size is not read.
uint64_t pictureNeed(wxBitmapType type, const PictureSize& size, uint64_t fileSize);

#endif
