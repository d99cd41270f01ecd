#ifndef PHOTOVIEWER_PICTURE_AVIF_H
#define PHOTOVIEWER_PICTURE_AVIF_H

#include <cstdint>
#include <vector>

#include <wx/image.h>
#include <wx/stream.h>

#include "picture/size/sized.h"

// Reads AVIF pictures with libavif and dav1d: the primary image, grids of
// tiles assembled, the container's clean aperture, rotation and mirroring
// applied (here, once: the Exif orientation such files also hold
// describes the same turn; at any depth), alpha kept, deeper samples
// rounded to 8 bits, the colours brought to sRGB from the file's ICC
// profile or its coded primaries and transfer (HDR ones tone mapped).
// Its reports speak of HEIF, the container AVIF is a brand of. Claims its
// files by their ftyp box, never by name.
class AvifHandler : public SizedImageHandler
{
public:
    AvifHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;

    // From libavif's parse of the container (no pixel is decoded): the
    // picture's size after its cropping and rotation, and the most memory
    // its decoding takes at once.
    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};

// The Exif data of an AVIF file's primary image: its TIFF structure, empty
// when there is none or the file is damaged. Reads the container only.
std::vector<unsigned char> avifExif(const ByteSource& file, std::uint64_t length);

#endif
