#ifndef PHOTOVIEWER_PICTURE_PNG_H
#define PHOTOVIEWER_PICTURE_PNG_H

#include <cstdint>

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/stream.h>

#include "picture/formats/bytereader.h"
#include "picture/size/sized.h"

// A PNG's signature and IHDR chunk, as libpng checks them before anything
// else: the size every reading of the file takes its picture's from.
struct PngHeader
{
    bool sound = false;   // the signature, and an IHDR that libpng accepts
    std::uint32_t width = 0, height = 0;
    unsigned depth = 0;    // bits a sample
    unsigned colour = 0;   // libpng's colour type
    bool interlaced = false;

    // The samples a pixel of the file holds (a palette's index is one).
    unsigned channels() const;
};

// Reads the first 33 bytes of `in`: the signature and IHDR, its length,
// checksum and fields held to libpng's own rules and limits (1 000 000
// pixels a side), so that a header it refuses is refused here.
PngHeader readPngHeader(ByteReader& in);

// Reads PNG pictures with libpng as the framework's handler does, to the
// byte: the same transformations (palettes and grey made RGB, tRNS made
// alpha, 16 bits cut to their high byte, no gamma applied), alpha only
// when some pixel is not opaque, the same palette, resolution options,
// reports (libpng's own among them, its errors whether verbose or not) and
// failures, and the stream left where libpng stopped. Two differences,
// neither visible in the picture: its memory is not cleared first, and
// with alpha libpng's RGBA rows pass through one row on their way into the
// picture and its alpha, instead of a buffer of the whole picture at 4
// bytes a pixel; RGB rows are written straight into it. The picture is
// sized by readPngHeader and made only within what wxImage can hold.
// Where the file ends early, libpng is given zeros for the bytes missing,
// as the framework's streams clear a read before filling it. Saving is the
// framework's.
class PngHandler : public SizedImageHandler
{
public:
    PngHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;
    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose = true) override;

    // pngNeed (picture/size/libraryneed.h): readPngHeader's size.
    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;

private:
    wxPNGHandler framework;   // the writer
};

#endif
