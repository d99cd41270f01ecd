#ifndef PHOTOVIEWER_PICTURE_RAW_H
#define PHOTOVIEWER_PICTURE_RAW_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/image.h>
#include <wx/stream.h>

#include "picture/formattable.h"   // rawBitmapType
#include "picture/metadata/metadata.h"
#include "picture/size/sized.h"

// Reads camera raw files (DNG, CR2, CR3, NEF, ARW, ORF, RW2, RAF, PEF) with
// LibRaw: the camera's own full-size JPEG preview when it has one at least
// half the sensor's size (LibRaw 0.20 cannot be trusted with RGB previews of
// damaged files), else LibRaw's development of the sensor's data (the
// camera's white balance, sRGB, 8 bits), upright as the file says. Many
// raws are TIFF files: it claims only what holds a camera's raw data, and
// the TIFF reader leaves exactly those to it (streamHoldsCameraRaw), so
// that ordinary TIFF pictures still go to the TIFF reader. Writing is not
// offered.
//
// LibRaw's memory for a development: the sensor's data at 2 bytes a
// photosite, its working picture at 8 bytes a pixel and its 8-bit result;
// the file is read where LibRaw asks, never held whole.
class RawHandler : public SizedImageHandler
{
public:
    RawHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true,
                  int index = -1) override;
    bool SaveFile(wxImage*, wxOutputStream&, bool) override { return false; }

    DecodeNeed readNeed(const ByteSource& file, std::uint64_t length) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};

// Whether `stream`, from where it stands to its end, holds a camera raw this
// reader takes; false when its length is not known. The TIFF reader claims
// no such file (TiffHandler), wherever the RawHandler comes in the handler
// order.
bool streamHoldsCameraRaw(wxInputStream& stream);

// Whether the file of `length` bytes read through `file` is a camera raw
// this reader takes.
bool isCameraRaw(const ByteSource& file, std::uint64_t length);

// Decodes the raw file of `length` bytes read through `file` into `image`;
// on failure gives false and, in `error`, the one report to make of it. A
// picture decoded from damaged data is given with a report in `error` too.
bool decodeRaw(const ByteSource& file, std::uint64_t length, wxImage& image, wxString& error);

// The date a raw photo was taken, as exifDateTimeOriginal gives it, from
// the time LibRaw reads from the file's metadata; empty when there is none.
std::string rawDate(const ByteSource& file, std::uint64_t length);

#endif
