#ifndef PHOTOVIEWER_PICTURE_HEIF_H
#define PHOTOVIEWER_PICTURE_HEIF_H

#include <cstdint>
#include <vector>

#include <wx/image.h>
#include <wx/stream.h>

#include "picture/size/sized.h"

// Reads HEIF pictures (HEIC and the other brands libheif decodes; AVIF
// files are the AvifHandler's, which comes first, though this one decodes
// them too) with libheif: the primary image, grids of tiles assembled, the
// container's rotation and mirroring applied (once: the Exif orientation
// such files also hold describes the same turn; by libheif, but by the
// orientation step for deeper pictures that are mirrored, which libheif
// mirrors only at 8 bits), alpha kept, deeper samples rounded to 8 bits,
// the colours brought to sRGB from the file's ICC profile or its coded
// primaries and transfer. Claims its files by their ftyp box, never by name.
class HeifHandler : public SizedImageHandler
{
public:
    HeifHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;

    // From libheif's own header pass (no pixel is decoded): the primary
    // image's size after its rotation, and the most memory its decoding
    // takes at once.
    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};

// The Exif data of a HEIF file's primary image: its TIFF structure (the
// block's bytes after the offset it starts with), empty when there is none
// or the file is damaged. Reads the container only.
std::vector<unsigned char> heifExif(const ByteSource& file, std::uint64_t length);

#endif
