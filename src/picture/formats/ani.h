#ifndef PHOTOVIEWER_PICTURE_ANI_H
#define PHOTOVIEWER_PICTURE_ANI_H

#include <cstdint>

#include <wx/image.h>
#include <wx/stream.h>

#include "picture/size/sized.h"

// Reads the first frame (or frame `index`) of animated cursors: RIFF chunks
// walked by their lengths inside the file, the header's count of frames,
// the sequence that says which icon each frame shows, and that icon read
// as a cursor, as the framework's ANI handler gives it.
class AniHandler : public SizedImageHandler
{
public:
    AniHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;
    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose = true) override;
    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
    int DoGetImageCount(wxInputStream& stream) override;
};

#endif
