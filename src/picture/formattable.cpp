#include "picture/formattable.h"

#include <iterator>

#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>

#include "picture/ani.h"
#include "picture/bmp.h"
#include "picture/gif.h"
#include "picture/heif.h"
#include "picture/ico.h"
#include "picture/jxl.h"
#include "picture/libraryneed.h"
#include "picture/pcx.h"
#include "picture/photodate.h"
#include "picture/pnm.h"
#include "picture/raw.h"
#include "picture/serial.h"
#include "picture/tga.h"
#include "picture/webp.h"
#include "picture/xpm.h"

namespace {

template <class Handler>
wxImageHandler* make()
{
    return new Handler;
}

template <wxBitmapType type>
wxImageHandler* icons()
{
    return new IconHandler(type);
}

// The order: first the readers whose signatures are exact, the framework's
// first five (BMP, PNG, JPEG, TIFF, GIF) in the framework's own order, then
// the containers known by their own headers (WebP's RIFF, HEIF's ftyp box),
// before the readers that claim files by a few loose bytes (ICO and CUR
// take any file starting 00 00 01 00, which an ftyp box of 256 bytes
// does). Camera raws come after the TIFF reader, which leaves them to
// theirs (many are TIFF files).
//
// The framework's own readers of GIF, BMP and the other old formats are not
// safe on damaged data: ours stand in their places, read through one
// bounded reader. Its IFF reader sizes its buffers in int (a forged header
// makes it throw or write far past a buffer of a few bytes), and IFF is not
// one of the catalogue's formats: it has no entry, so it is not registered.
//
// Each entry: name, French name, library, type, handler, libraryNeed,
// readsFile, serial, finishing, date (see formattable.h).
const PictureFormat formats[] = {
    {"BMP", L"BMP", nullptr, wxBITMAP_TYPE_BMP, make<BmpHandler>, nullptr, false, nullptr, nullptr,
     nullptr},
    {"PNG", L"PNG", "libpng", wxBITMAP_TYPE_PNG, make<wxPNGHandler>, pngNeed, false, nullptr,
     pngFinishing, nullptr},
    {"JPEG", L"JPEG", "libjpeg", wxBITMAP_TYPE_JPEG, make<wxJPEGHandler>, jpegNeed, false, nullptr,
     jpegFinishing, jpegPhotoDate},
    // libtiff seeks to each strip: read from the file (see decoderInput).
    // Its warning and error handlers are the process's.
    {"TIFF", L"TIFF", "libtiff", wxBITMAP_TYPE_TIFF, newTiffHandlerLeavingRaws, tiffNeed, true,
     libtiffLock, tiffFinishing, nullptr},
    {"GIF", L"GIF", "giflib", wxBITMAP_TYPE_GIF, make<GifHandler>, nullptr, false, nullptr, nullptr,
     nullptr},
    {"WebP", L"WebP", "libwebp", webpBitmapType, make<WebpHandler>, nullptr, false, nullptr, nullptr,
     webpPhotoDate},
    {"HEIF, HEIC, AVIF", L"HEIF, HEIC, AVIF", "libheif", heifBitmapType, make<HeifHandler>, nullptr,
     false, nullptr, nullptr, heifPhotoDate},
    {"PNM", L"PNM", nullptr, wxBITMAP_TYPE_PNM, make<PnmHandler>, nullptr, false, nullptr, nullptr,
     nullptr},
    {"PCX", L"PCX", nullptr, wxBITMAP_TYPE_PCX, make<PcxHandler>, nullptr, false, nullptr, nullptr,
     nullptr},
    {"ICO", L"ICO", nullptr, wxBITMAP_TYPE_ICO, icons<wxBITMAP_TYPE_ICO>,
     nullptr, false, nullptr, nullptr, nullptr},
    {"CUR", L"CUR", nullptr, wxBITMAP_TYPE_CUR, icons<wxBITMAP_TYPE_CUR>,
     nullptr, false, nullptr, nullptr, nullptr},
    {"ANI", L"ANI", nullptr, wxBITMAP_TYPE_ANI, make<AniHandler>, nullptr, false, nullptr, nullptr,
     nullptr},
    {"TGA", L"TGA", nullptr, wxBITMAP_TYPE_TGA, make<TgaHandler>, nullptr, false, nullptr, nullptr,
     nullptr},
    {"XPM", L"XPM", nullptr, wxBITMAP_TYPE_XPM, make<XpmHandler>, nullptr, false, nullptr, nullptr,
     nullptr},
    {"camera raws (DNG, CR2, CR3, NEF, ARW, ORF, RW2, RAF, PEF)",
     L"fichiers bruts d'appareil photo (DNG, CR2, CR3, NEF, ARW, ORF, RW2, RAF, PEF)", "LibRaw",
     rawBitmapType, make<RawHandler>, nullptr, false, nullptr, nullptr, rawDate},
    {"JPEG XL", L"JPEG XL", "libjxl", jxlBitmapType, make<JxlHandler>, nullptr, false, nullptr,
     nullptr, jxlPhotoDate},
};

}  // namespace

PictureFormats pictureFormats()
{
    return {formats, std::size(formats)};
}

const PictureFormat* formatOfType(wxBitmapType type)
{
    for (const PictureFormat& format : formats)
        if (format.type == type)
            return &format;
    return nullptr;
}
