#ifndef PHOTOVIEWER_PICTURE_XPM_H
#define PHOTOVIEWER_PICTURE_XPM_H

#include <cstdint>
#include <string>

#include <wx/image.h>
#include <wx/stream.h>
#include <wx/string.h>

#include "picture/formats/bytereader.h"
#include "picture/size/sized.h"

// The four numbers of an XPM's first string.
struct XpmHeader
{
    bool read = false;   // four numbers there
    unsigned width = 0;
    unsigned height = 0;
    unsigned colours = 0;
    unsigned charsPerPixel = 0;

    // Whether the decoder goes on from it, as the framework's decides (and
    // it refuses no characters a pixel, or 64 and more, which the
    // framework's fails an assertion on).
    bool sound() const
    {
        return read && width * height * colours != 0 && charsPerPixel > 0 && charsPerPixel < 64;
    }
};

// The header, from the start of `in`: its strings taken out as the
// framework's decoder takes them out (comments removed, the contents of
// the quoted strings each made a line). Leaves `in` failed when more
// bytes could change the first line.
XpmHeader readXpmHeader(ByteReader& in);

// Decodes the whole file in `in` into `image`; the report in the
// framework's words when it cannot, empty when it did.
wxString decodeXpm(ByteReader& in, wxImage& image);

// Reads XPM pictures as the framework's decoder reads them, in time linear
// in the file's size, looking nowhere outside it, with its own table of
// colour names (constant: safe on any thread). Writing is left to the
// framework's encoder.
class XpmHandler : public SizedImageHandler
{
public:
    XpmHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;
    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose = true) override;
    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};

#endif
