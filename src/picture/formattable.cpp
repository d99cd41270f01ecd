#include "picture/formattable.h"

#include <algorithm>
#include <iterator>

#include <wx/image.h>

#include "picture/formats/ani.h"
#include "picture/formats/avif.h"
#include "picture/formats/bmp.h"
#include "picture/formats/gif.h"
#include "picture/formats/heif.h"
#include "picture/formats/ico.h"
#include "picture/formats/jpeg.h"
#include "picture/formats/jxl.h"
#include "picture/formats/pcx.h"
#include "picture/formats/png.h"
#include "picture/formats/pnm.h"
#include "picture/formats/raw.h"
#include "picture/formats/tga.h"
#include "picture/formats/tiff.h"
#include "picture/formats/webp.h"
#include "picture/formats/xpm.h"
#include "picture/metadata/photodate.h"
#include "picture/serial.h"
#include "picture/size/libraryneed.h"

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
// Each entry: name, French name, library, handler, type, readsFile,
// libraryNeed, serial, finishing, date, scaled (see formattable.h).
const PictureFormat formats[] = {
    {"BMP", L"BMP", nullptr,
     make<BmpHandler>, wxBITMAP_TYPE_BMP, false, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"PNG", L"PNG", "libpng",
     make<PngHandler>, wxBITMAP_TYPE_PNG, false, pngNeed, nullptr, pngFinishing, nullptr, nullptr},
    {"JPEG", L"JPEG", "libjpeg",
     make<JpegHandler>, wxBITMAP_TYPE_JPEG, false, jpegNeed,
     nullptr, jpegFinishing, jpegPhotoDate, &jpegScaledDecoding},
    // libtiff seeks to each strip: read from the file (see decoderInput).
    // Its warning and error handlers are the process's. Camera raws are
    // left to their own reader.
    {"TIFF", L"TIFF", "libtiff",
     make<TiffHandler>, wxBITMAP_TYPE_TIFF, true, tiffNeed,
     libtiffLock, tiffFinishing, nullptr, nullptr},
    {"GIF", L"GIF", "giflib",
     make<GifHandler>, wxBITMAP_TYPE_GIF, false, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"WebP", L"WebP", "libwebp",
     make<WebpHandler>, webpBitmapType, false, nullptr, nullptr, nullptr, webpPhotoDate, nullptr},
    // AVIF is an HEIF container too: its own reader, through dav1d, claims
    // it first.
    {"AVIF", L"AVIF", "libavif",
     make<AvifHandler>, avifBitmapType, false, nullptr, nullptr, nullptr, avifPhotoDate, nullptr},
    {"HEIF, HEIC", L"HEIF, HEIC", "libheif",
     make<HeifHandler>, heifBitmapType, false, nullptr, nullptr, nullptr, heifPhotoDate, nullptr},
    {"PNM", L"PNM", nullptr,
     make<PnmHandler>, wxBITMAP_TYPE_PNM, false, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"PCX", L"PCX", nullptr,
     make<PcxHandler>, wxBITMAP_TYPE_PCX, false, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ICO", L"ICO", nullptr,
     icons<wxBITMAP_TYPE_ICO>, wxBITMAP_TYPE_ICO, false, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"CUR", L"CUR", nullptr,
     icons<wxBITMAP_TYPE_CUR>, wxBITMAP_TYPE_CUR, false, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ANI", L"ANI", nullptr,
     make<AniHandler>, wxBITMAP_TYPE_ANI, false, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"TGA", L"TGA", nullptr,
     make<TgaHandler>, wxBITMAP_TYPE_TGA, false, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"XPM", L"XPM", nullptr,
     make<XpmHandler>, wxBITMAP_TYPE_XPM, false, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"camera raws (DNG, CR2, CR3, NEF, ARW, ORF, RW2, RAF, PEF)",
     L"fichiers bruts d'appareil photo (DNG, CR2, CR3, NEF, ARW, ORF, RW2, RAF, PEF)", "LibRaw",
     make<RawHandler>, rawBitmapType, false, nullptr, nullptr, nullptr, rawDate, nullptr},
    {"JPEG XL", L"JPEG XL", "libjxl",
     make<JxlHandler>, jxlBitmapType, false, nullptr, nullptr, nullptr, jxlPhotoDate, nullptr},
};

}  // namespace

PictureFormats pictureFormats()
{
    return {formats, std::size(formats)};
}

const PictureFormat* formatOfType(wxBitmapType type)
{
    const PictureFormat* found = std::find_if(std::begin(formats), std::end(formats),
                                              [type](const PictureFormat& f) { return f.type == type; });
    return found == std::end(formats) ? nullptr : found;
}
