/*
 * Hands out one process-wide lock for TIFF decoding, and an empty lock for other types.
 */
#include "picture/serial.h"

std::recursive_mutex& libtiffLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::unique_lock<std::recursive_mutex> serialiseDecoding(wxBitmapType type)
{
    if (type == wxBITMAP_TYPE_TIFF)
        return std::unique_lock<std::recursive_mutex>(libtiffLock());
    return {};
}
