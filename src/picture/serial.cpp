/*
 * Supplies the locks that keep certain decodings from overlapping.
 */
#include "picture/serial.h"

#include "picture/formattable.h"

std::recursive_mutex& libtiffLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::unique_lock<std::recursive_mutex> serialiseDecoding(wxBitmapType type)
{
    const PictureFormat* format = formatOfType(type);
    if (format && format->serial)
        return std::unique_lock<std::recursive_mutex>(format->serial());
    // An empty lock owns no mutex, so nothing is waited for.
    return {};
}
