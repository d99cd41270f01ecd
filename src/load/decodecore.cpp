#include "load/decodecore.h"

#include <cerrno>
#include <cstdint>
#include <new>

#include <wx/wfstream.h>

#include "load/loadpicture.h"
#include "load/scaleddecode.h"
#include "picture/file.h"
#include "picture/finish.h"
#include "picture/size/picturelimit.h"

DecodeAttempt decodeOpenFile(wxImage& image, wxFile& file, const HoldBox& within,
                             const std::function<bool(const DecodeAttempt&)>& grant)
{
    DecodeAttempt attempt;
    // The buffer spares the decoders' many small reads a call each.
    PictureFile picture(file);
    wxBufferedInputStream stream(picture, size_t{64} * 1024);
    // The first handler that claims the content decides, even if its
    // decoding then fails: wxImage::LoadFile with wxBITMAP_TYPE_ANY would
    // go on to try the other handlers.
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
         node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (!handler->CanRead(stream))
            continue;
        // Decoded only if it fits, with the reserve left: the header is in
        // the buffer already.
        attempt.type = handler->GetType();
        const uint64_t length =
            picture.GetLength() == wxInvalidOffset ? 0 : uint64_t(picture.GetLength());
        attempt.need = decodeNeed(handler, picture, length);
        const ScaledDecode scale = scaledDecodeWithin(attempt.type, picture, length, attempt.need, within);
        if (scale.reduced()) {
            attempt.need = scale.need;
            attempt.full = scale.full;
        }
        // Beyond what the framework's picture can hold, the decoder would
        // fail as on a damaged file: left out as too large.
        if ((attempt.need.known() && !frameworkCanHold(attempt.need.width, attempt.need.height)) ||
            !grant(attempt)) {
            attempt.result = DecodeAttempt::Result::refused;
            return attempt;
        }
        errno = 0;
        try {
            askForScale(image, attempt.type, scale);
            image.LoadFile(decoderInput(attempt.type, stream, picture), attempt.type, -1);
            finishPicture(image, picture, file.fd(), attempt.type);
            attempt.decoderErrno = errno;
        } catch (const std::bad_alloc&) {   // a decoder's new[]
            image.Destroy();
            attempt.result = DecodeAttempt::Result::outOfMemory;
            return attempt;
        }
        if (!image.IsOk()) {
            attempt.result = DecodeAttempt::Result::failed;
            return attempt;
        }
        attempt.result = DecodeAttempt::Result::decoded;
        return attempt;
    }
    return attempt;
}

DecodeAttempt decodeOpenFile(wxImage& image, wxFile& file,
                             const std::function<bool(const DecodeAttempt&)>& grant)
{
    return decodeOpenFile(image, file, HoldBox(), grant);
}
