/*
 * Reads orientation, alpha handling and colour profile from the first directory through libtiff,
 * on a duplicate descriptor. A file that cannot be opened yields the defaults. The process-wide
 * libtiff handlers are silenced meanwhile, under the shared lock.
 */
#include "picture/metadata/tiffmetadata.h"

#include <unistd.h>

#include <tiffio.h>

#include "picture/metadata/metadata.h"
#include "picture/serial.h"

TiffMetadata readTiffMetadata(int fd)
{
    TiffMetadata meta;
    const int own = dup(fd);   // TIFFClose closes the descriptor it was given
    if (own < 0)
        return meta;
    // The duplicate shares its offset with `fd`, so the caller's position moves too.
    lseek(own, 0, SEEK_SET);
    // Taken before the handlers are swapped and held until they are restored.
    const std::lock_guard<std::recursive_mutex> serial(libtiffLock());
    const TIFFErrorHandler error = TIFFSetErrorHandler(nullptr);
    const TIFFErrorHandler warning = TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFFdOpen(own, "picture", "rm");
    if (tif) {
        uint16_t orientation = 0;
        if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation) && orientation >= 1 &&
            orientation <= 8)
            meta.orientation = orientation;

        uint16_t extra = 0, spp = 0, bps = 0;
        uint16_t* info = nullptr;
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
        if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &info) && extra >= 1 && info) {
            // libtiff's RGBA reader multiplies unassociated alpha in and keeps
            // associated alpha as stored; the framework reads 8-bit grey with
            // alpha itself, as stored.
            const bool greyRead = spp == 2 && extra == 1 && bps == 8;
            // Unassociated alpha in 8-bit grey (spp 2, extra 1) gives false; in 8-bit RGB (spp 4)
            // it gives true.
            meta.premultipliedByDecoder =
                info[0] == EXTRASAMPLE_ASSOCALPHA ||
                (info[0] == EXTRASAMPLE_UNASSALPHA && !greyRead);
        }

        uint32_t size = 0;
        void* data = nullptr;
        if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &data) && data && size > 0 &&
            size <= maxProfileSize) {
            // The profile belongs to libtiff, so it is copied before TIFFClose.
            const auto* bytes = static_cast<const unsigned char*>(data);
            meta.icc.assign(bytes, bytes + size);
        }
        TIFFClose(tif);
    } else {
        // With no TIFF to take the duplicate over, it is closed here.
        close(own);
    }
    TIFFSetErrorHandler(error);
    TIFFSetWarningHandler(warning);
    return meta;
}
