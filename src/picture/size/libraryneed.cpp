/*
 * Dispatches to the header reader that the format table gives for a type, leaving `need` untouched
 * without one.
 */
#include "picture/size/libraryneed.h"

#include "picture/formattable.h"

bool libraryNeed(wxBitmapType type, const ByteSource& file, std::uint64_t length, DecodeNeed& need)
{
    const PictureFormat* format = formatOfType(type);
    if (!format || !format->libraryNeed)
        return false;
    need = format->libraryNeed(file, length);
    return true;
}
