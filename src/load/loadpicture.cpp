#include "load/loadpicture.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/translation.h>
#include <wx/wfstream.h>

#include "catalogue/path.h"
#include "memory/allocationwatch.h"
#include "memory/grants.h"
#include "picture/file.h"
#include "picture/finish.h"
#include "picture/libraryneed.h"
#include "picture/picturelimit.h"
#include "picture/serial.h"
#include "picture/sized.h"
#include "picture/warnings.h"

DecodeNeed decodeNeed(wxImageHandler* handler, PictureFile& picture, uint64_t length)
{
    if (auto* sized = dynamic_cast<SizedImageHandler*>(handler))
        return sized->readNeed(picture, length);
    const wxBitmapType type = handler->GetType();
    DecodeNeed need;
    if (libraryNeed(type, picture, length, need))
        return need;
    // Every handler registered sizes its own pictures or is asked above; a
    // handler added without either is granted only what a failed decode of
    // the file takes, so that the gap shows in the tests rather than in
    // a check that guesses.
    need.bytes = length;
    return need;
}

PictureLoad loadPicture(wxImage& image, const wxString& img, wxString* found)
{
    return loadPicture(image, img, foreignFoldersOf({img}), found);
}

PictureLoad loadPicture(wxImage& image, const wxString& img, const ForeignFolders& foreign,
                        wxString* found)
{
    const wxString path = resolvePicturePath(img, wxString(), foreign);   // as its catalogue meant it
    // wxFileExists is false for directories, FIFOs and devices too, so the
    // decoder is never handed something that would block or is not a file.
    if (!wxFileExists(path)) {
        wxLogError(_("Can't load image from file '%s': file does not exist."), path);
        return PictureLoad::failed;
    }
    if (found)
        *found = path;

    // Opened as wxFileInputStream opens it, with its report when it cannot.
    wxFile file(path);
    if (file.IsOpened()) {
        // The buffer spares the decoders' many small reads a call each.
        PictureFile picture(file);
        wxBufferedInputStream stream(picture, size_t{64} * 1024);
        // The first handler that claims the content decides, even if its
        // decoding then fails: wxImage::LoadFile with wxBITMAP_TYPE_ANY
        // would go on to try the other handlers.
        for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst();
             node; node = node->GetNext()) {
            auto* handler = static_cast<wxImageHandler*>(node->GetData());
            if (handler->CanRead(stream)) {
                // Decoded only if it fits, with the reserve left: the header
                // is in the buffer already.
                const wxBitmapType type = handler->GetType();
                const uint64_t length = picture.GetLength() == wxInvalidOffset
                                            ? 0 : uint64_t(picture.GetLength());
                const DecodeNeed need = decodeNeed(handler, picture, length);
                // Beyond what the framework's picture can hold, the decoder
                // would fail as on a damaged file: left out as too large.
                if (need.known() && !frameworkCanHold(need.width, need.height))
                    return PictureLoad::noMemory;
                if (!admitPicture(std::max<uint64_t>(need.bytes, 1)))
                    return PictureLoad::noMemory;
                const auto serial = serialiseDecoding(type);
                AllocationWatch watch;
                try {
                    {
                        const BenignWarningScope benign;
                        image.LoadFile(decoderInput(type, stream, picture), type, -1);
                    }
                    finishPicture(image, picture, file.fd(), type);
                } catch (const std::bad_alloc&) {   // a decoder's new[]
                    image.Destroy();
                    watch.discard();
                    return PictureLoad::noMemory;
                }
                if (!image.IsOk())
                    return watch.ranOutOfMemory(need.bytes) ? PictureLoad::noMemory : PictureLoad::failed;
                return PictureLoad::decoded;
            }
        }
    }
    wxLogWarning(_("No handler found for image type."));
    return PictureLoad::failed;
}
