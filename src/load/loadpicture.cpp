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
#include "picture/serial.h"
#include "picture/sized.h"
#include "picture/size.h"
#include "picture/warnings.h"

PictureLoad loadPicture(wxImage& image, const wxString& img)
{
    const wxString path = resolvePicturePath(img);   // as its catalogue meant it
    // wxFileExists is false for directories, FIFOs and devices too, so the
    // decoder is never handed something that would block or is not a file.
    if (!wxFileExists(path)) {
        wxLogError(_("Can't load image from file '%s': file does not exist."), path);
        return PictureLoad::failed;
    }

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
                // A handler of ours sizes the picture with its own header
                // pass; the framework's are read by the size table.
                auto* sized = dynamic_cast<SizedImageHandler*>(handler);
                const uint64_t need =
                    sized ? std::max<uint64_t>(sized->readNeed(picture, length).bytes, 1)
                          : pictureNeed(type,
                                        readPictureSize(type,
                                                        [&picture](uint64_t at, unsigned char* out,
                                                                   size_t n) {
                                                            return picture.read(at, out, n);
                                                        },
                                                        length),
                                        length);
                if (!admitPicture(need))
                    return PictureLoad::noMemory;
                const auto serial = serialiseDecoding(type);
                AllocationWatch watch;
                try {
                    {
                        const BenignWarningScope benign;
                        image.LoadFile(stream, type, -1);
                    }
                    finishPicture(image, picture, file.fd(), type);
                } catch (const std::bad_alloc&) {   // a decoder's new[]
                    image.Destroy();
                    watch.discard();
                    return PictureLoad::noMemory;
                }
                if (!image.IsOk())
                    return watch.ranOutOfMemory(need) ? PictureLoad::noMemory : PictureLoad::failed;
                return PictureLoad::decoded;
            }
        }
    }
    wxLogWarning(_("No handler found for image type."));
    return PictureLoad::failed;
}
