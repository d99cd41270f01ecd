#include "picture/size/libraryneed.h"

bool libraryNeed(wxBitmapType type, const ByteSource& file, std::uint64_t length, DecodeNeed& need)
{
    switch (type) {
    case wxBITMAP_TYPE_JPEG: need = jpegNeed(file, length); return true;
    case wxBITMAP_TYPE_PNG: need = pngNeed(file, length); return true;
    case wxBITMAP_TYPE_TIFF: need = tiffNeed(file, length); return true;
    default: return false;
    }
}
