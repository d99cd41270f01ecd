/*
 * Drains a stream into memory piece by piece, refusing up front when its reported length already
 * exceeds the limit.
 */
#include "picture/formats/bytereader.h"

#include <algorithm>

#include <wx/stream.h>

bool readWholeStream(wxInputStream& stream, std::vector<unsigned char>& bytes, std::uint64_t limit)
{
    bytes.clear();
    const wxFileOffset length = stream.GetLength();
    const wxFileOffset at = stream.TellI();
    if (length != wxInvalidOffset && at != wxInvalidOffset && length >= at) {
        if (std::uint64_t(length - at) > limit)
            return false;
        bytes.reserve(std::size_t(length - at));
    }
    unsigned char piece[64 * 1024];
    for (;;) {
        stream.Read(piece, sizeof piece);
        const std::size_t got = stream.LastRead();
        // Subtracting avoids overflow: with limit 100 and 90 bytes held, 11 more exceed the 10
        // left.
        if (got > limit - std::min<std::uint64_t>(limit, bytes.size()))
            return false;
        bytes.insert(bytes.end(), piece, piece + got);
        if (got < sizeof piece)
            break;
    }
    // A short read ends the loop on failure too; only the last error tells that from the end.
    return stream.GetLastError() == wxSTREAM_NO_ERROR || stream.GetLastError() == wxSTREAM_EOF;
}
